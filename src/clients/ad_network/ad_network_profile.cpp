/*
 * Turns a JSON profile into AdNetworkSettings and holds the fixed names that such a profile may
 * use. A load from a file passes its text to the same parse as a text given directly, and Reader
 * then maps each top-level key to a field or to one of its own methods. Those methods check
 * formats, answers and calls against the tables and name functions here, so a name is accepted
 * only if it is spelled exactly as these give it.
 */
#include "clients/ad_network/ad_network_profile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "clients/profile_reader.h"

namespace sky {

namespace {

using Json = nlohmann::json;

// The formats formatByName searches: one left out here could not be named in a profile, even with
// a name in adNetworkFormatName.
constexpr std::array<AdNetworkFormat, kAdNetworkFormats> kFormats = {
    AdNetworkFormat::Banner, AdNetworkFormat::MRec, AdNetworkFormat::Interstitial, AdNetworkFormat::Rewarded,
    AdNetworkFormat::AppOpen};
constexpr std::array<LoadAnswer, 6> kAnswers = {LoadAnswer::Fill,           LoadAnswer::NoFill,
                                                LoadAnswer::NetworkError,   LoadAnswer::InvalidRequest,
                                                LoadAnswer::InternalError, LoadAnswer::Nothing};

// The match is exact and case-sensitive, and `out` is written only when a name matches.
bool formatByName(const std::string& name, AdNetworkFormat& out) {
    for (AdNetworkFormat f : kFormats)
        if (name == adNetworkFormatName(f)) {
            out = f;
            return true;
        }
    return false;
}

bool isFullScreen(AdNetworkFormat f) {
    return f == AdNetworkFormat::Interstitial || f == AdNetworkFormat::Rewarded || f == AdNetworkFormat::AppOpen;
}

// Values go straight into the settings it refers to, which must outlive it. After a failed read
// they may hold part of the profile, as nothing here undoes the entries already stored.
class Reader : ProfileReaderBase {
public:
    Reader(AdNetworkSettings& s, std::string& problem) : ProfileReaderBase(problem), s_(s) {}

    bool read(const Json& root) {
        using S = AdNetworkSettings;
        using Key = ProfileKey<Reader, S>;
        // The table is built once and shared by all readers, which works because its entries name
        // members and not one reader's data.
        static const Key keys[] = {
            Key::seconds("startLatency", &S::startLatency),
            Key::share("fillRate", &S::fillRate),
            Key::seconds("loadLatency", &S::loadLatency),
            Key::seconds("loadLatencyJitter", &S::loadLatencyJitter),
            Key::own("adLength", &Reader::adLengths),
            Key::flag("autoClose", &S::autoClose),
            Key::positiveSeconds("appOpenExpiryHours", &S::appOpenExpiryHours),
            Key::flag("eventsOnMainThread", &S::eventsOnMainThread),
            Key::flag("waitForDelivery", &S::waitForDelivery),
            Key::own("loadScript", &Reader::loadScript),
            Key::own("throwOn", &Reader::throwOn),
        };
        // Every key is checked, so that one message names each bad one.
        return readKeys(*this, s_, root, keys, true);
    }

private:
    bool adLengths(const Json& v) {
        if (!v.is_object())
            return fail("adLength", "expected an object of interstitial, rewarded and app_open seconds");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "adLength." + it.key();
            AdNetworkFormat f{};
            if (!formatByName(it.key(), f) || !isFullScreen(f))
                return fail(key, "unknown format (interstitial, rewarded or app_open)");
            // The last branch can only mean app-open, since the check above has turned away banner
            // and mrec. For example, {"rewarded": 30} picks rewardedLength and reports trouble
            // under "adLength.rewarded".
            double& slot = f == AdNetworkFormat::Interstitial ? s_.interstitialLength
                           : f == AdNetworkFormat::Rewarded   ? s_.rewardedLength
                                                              : s_.appOpenLength;
            if (!seconds(key, it.value(), slot, true)) return false;
        }
        return true;
    }
    bool loadScript(const Json& v) {
        if (!v.is_object()) return fail("loadScript", "expected an object of format: [answers]");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "loadScript." + it.key();
            AdNetworkFormat f{};
            if (!formatByName(it.key(), f))
                return fail(key, "unknown format (banner, mrec, interstitial, rewarded or app_open)");
            if (!it.value().is_array()) return fail(key, "expected an array of answers");
            // Gathered apart, so a bad answer leaves this format's script as it was; formats
            // handled earlier in the loop keep their new ones.
            std::vector<LoadAnswer> answers;
            for (const Json& a : it.value()) {
                bool found = false;
                // The is_string test must come first, because get<std::string> throws on any other
                // JSON type. "nothing" passes for app_open alone, whose load callback can bring
                // neither an ad nor an error: ["fill", "nothing"] gives two answers there, but
                // fails under banner.
                for (LoadAnswer known : kAnswers)
                    if (a.is_string() && a.get<std::string>() == loadAnswerName(known) &&
                        (known != LoadAnswer::Nothing || f == AdNetworkFormat::AppOpen)) {
                        answers.push_back(known);
                        found = true;
                    }
                if (!found)
                    return fail(key, std::string("answers are \"fill\", \"noFill\", \"networkError\", "
                                                 "\"invalidRequest\", \"internalError\"") +
                                         (f == AdNetworkFormat::AppOpen ? " or \"nothing\"" : "") + ", got " +
                                         a.dump());
            }
            // Replaces the format's script and adds nothing to the old one, so an empty array
            // leaves it empty.
            s_.script(f) = std::move(answers);
        }
        return true;
    }
    // The names form a set, so repeats count once and their order is lost. The settings change
    // only after the whole array has passed, and an empty array clears the earlier choice.
    bool throwOn(const Json& v) {
        if (!v.is_array()) return fail("throwOn", "expected an array of call names");
        std::set<std::string> calls;
        for (const Json& c : v) {
            const auto& known = adNetworkCalls();
            if (!c.is_string() || std::find(known.begin(), known.end(), c.get<std::string>()) == known.end())
                return fail("throwOn", "unknown call " + c.dump() + " (e.g. \"banner.load\")");
            calls.insert(c.get<std::string>());
        }
        s_.throwOn = std::move(calls);
        return true;
    }

    AdNetworkSettings& s_;
};

}  // namespace

// These names are also the keys of adLength and loadScript, so changing one changes which profiles
// are accepted. The empty string is reached only by a value outside the enum.
const char* adNetworkFormatName(AdNetworkFormat format) {
    switch (format) {
        case AdNetworkFormat::Banner: return "banner";
        case AdNetworkFormat::MRec: return "mrec";
        case AdNetworkFormat::Interstitial: return "interstitial";
        case AdNetworkFormat::Rewarded: return "rewarded";
        case AdNetworkFormat::AppOpen: return "app_open";
    }
    return "";
}

const char* loadAnswerName(LoadAnswer answer) {
    switch (answer) {
        case LoadAnswer::Fill: return "fill";
        case LoadAnswer::NoFill: return "noFill";
        case LoadAnswer::NetworkError: return "networkError";
        case LoadAnswer::InvalidRequest: return "invalidRequest";
        case LoadAnswer::InternalError: return "internalError";
        case LoadAnswer::Nothing: return "nothing";
    }
    return "";
}

// Banner and mrec have no length of their own and give 0.
double AdNetworkSettings::adLength(AdNetworkFormat format) const {
    switch (format) {
        case AdNetworkFormat::Interstitial: return interstitialLength;
        case AdNetworkFormat::Rewarded: return rewardedLength;
        case AdNetworkFormat::AppOpen: return appOpenLength;
        default: return 0.0;
    }
}

// The names throwOn accepts. The list is made at the first call and the same one is returned after
// that, so callers may keep the reference.
const std::vector<std::string>& adNetworkCalls() {
    static const std::vector<std::string> calls = {
        "initialize",          "banner.create",     "banner.load",      "banner.show",  "banner.hide",
        "banner.destroy",      "interstitial.create", "interstitial.load", "interstitial.show",
        "rewarded.create",     "rewarded.load",     "rewarded.show",    "appOpen.load", "appOpen.show",
        "appOpen.destroy"};
    return calls;
}

bool parseAdNetworkProfile(const std::string& text, const std::string& source, AdNetworkSettings& settings,
                           std::string& error) {
    return parseProfileInto<Reader>(text, source, settings, error);
}

bool loadAdNetworkProfile(const std::filesystem::path& file, AdNetworkSettings& settings, std::string& error) {
    return readProfileFile(file, error, [&](const std::string& text, const std::string& source, std::string& e) {
        return parseAdNetworkProfile(text, source, settings, e);
    });
}

}  // namespace sky
