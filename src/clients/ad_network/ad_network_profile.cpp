#include "clients/ad_network/ad_network_profile.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "clients/profile_reader.h"

namespace sky {

namespace {

using Json = nlohmann::json;

constexpr std::array<AdNetworkFormat, kAdNetworkFormats> kFormats = {
    AdNetworkFormat::Banner, AdNetworkFormat::MRec, AdNetworkFormat::Interstitial, AdNetworkFormat::Rewarded,
    AdNetworkFormat::AppOpen};
constexpr std::array<LoadAnswer, 6> kAnswers = {LoadAnswer::Fill,           LoadAnswer::NoFill,
                                                LoadAnswer::NetworkError,   LoadAnswer::InvalidRequest,
                                                LoadAnswer::InternalError, LoadAnswer::Nothing};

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

class Reader : ProfileReaderBase {
public:
    Reader(AdNetworkSettings& s, std::string& problem) : ProfileReaderBase(problem), s_(s) {}

    bool read(const Json& root) {
        if (!root.is_object()) return fail("", "the profile must be a JSON object");
        const std::map<std::string, std::function<bool(const Json&)>> keys = {
            {"startLatency", [&](const Json& v) { return seconds("startLatency", v, s_.startLatency, false); }},
            {"fillRate", [&](const Json& v) { return share("fillRate", v, s_.fillRate); }},
            {"loadLatency", [&](const Json& v) { return seconds("loadLatency", v, s_.loadLatency, false); }},
            {"loadLatencyJitter",
             [&](const Json& v) { return seconds("loadLatencyJitter", v, s_.loadLatencyJitter, false); }},
            {"adLength", [&](const Json& v) { return adLengths(v); }},
            {"autoClose", [&](const Json& v) { return flag("autoClose", v, s_.autoClose); }},
            {"appOpenExpiryHours",
             [&](const Json& v) { return seconds("appOpenExpiryHours", v, s_.appOpenExpiryHours, true); }},
            {"eventsOnMainThread", [&](const Json& v) { return flag("eventsOnMainThread", v, s_.eventsOnMainThread); }},
            {"waitForDelivery", [&](const Json& v) { return flag("waitForDelivery", v, s_.waitForDelivery); }},
            {"loadScript", [&](const Json& v) { return loadScript(v); }},
            {"throwOn", [&](const Json& v) { return throwOn(v); }},
        };
        // Every key is checked, so that one message names each bad one.
        bool ok = true;
        for (auto it = root.begin(); it != root.end(); ++it) {
            auto known = keys.find(it.key());
            if (known == keys.end()) ok = fail(it.key(), "unknown key") && ok;
            else ok = known->second(it.value()) && ok;
        }
        return ok;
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
            std::vector<LoadAnswer> answers;
            for (const Json& a : it.value()) {
                bool found = false;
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
            s_.script(f) = std::move(answers);
        }
        return true;
    }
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

double AdNetworkSettings::adLength(AdNetworkFormat format) const {
    switch (format) {
        case AdNetworkFormat::Interstitial: return interstitialLength;
        case AdNetworkFormat::Rewarded: return rewardedLength;
        case AdNetworkFormat::AppOpen: return appOpenLength;
        default: return 0.0;
    }
}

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
