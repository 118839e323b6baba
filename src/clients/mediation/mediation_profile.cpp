/*
 * Turns profile JSON into `MediationSettings` and holds the small lookups that tie setting names
 * to values. Text from a file or from memory ends up in one parser, `ProfileReader`, whose key
 * table sends plain values straight to their fields and structured ones to a method that checks
 * them. Those methods report a problem through `fail`, with the key in the message, and return at
 * once. The reader works on a copy of the settings, so a profile that fails halfway changes
 * nothing for the caller.
 */
#include "clients/mediation/mediation_profile.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "clients/profile_reader.h"

namespace sky {

namespace {

using Json = nlohmann::json;

constexpr std::array<AdFormat, 5> kFormats = {AdFormat::Banner, AdFormat::MRec, AdFormat::Interstitial,
                                              AdFormat::Rewarded, AdFormat::AppOpen};

// Matches the exact label, capitals included: "INTER" is found, "inter" is not. `out` is left
// alone when nothing matches.
bool formatByLabel(const std::string& label, AdFormat& out) {
    for (AdFormat f : kFormats)
        if (label == adFormatLabel(f)) {
            out = f;
            return true;
        }
    return false;
}

// Reads one profile into a copy of the settings; the first problem stops it.
class ProfileReader : ProfileReaderBase {
public:
    ProfileReader(MediationSettings& s, std::string& problem) : ProfileReaderBase(problem), s_(s) {}

    bool read(const Json& root) {
        using S = MediationSettings;
        using Key = ProfileKey<ProfileReader, S>;
        // Built once, on the first read. An `own` entry names a method below, for values that need
        // more than a simple range or type check.
        static const Key keys[] = {
            Key::seconds("initLatency", &S::initLatency),
            Key::flag("initSucceeds", &S::initSucceeds),
            Key::share("fillRate", &S::fillRate),
            Key::seconds("loadLatency", &S::loadLatency),
            Key::seconds("loadLatencyJitter", &S::loadLatencyJitter),
            Key::own("adLength", &ProfileReader::adLengths),
            Key::flag("autoClose", &S::autoClose),
            Key::own("rewardOrder", &ProfileReader::rewardOrder),
            Key::flag("eventsOnMainThread", &S::eventsOnMainThread),
            Key::flag("waitForDelivery", &S::waitForDelivery),
            Key::own("revenueRange", &ProfileReader::revenueRange),
            Key::share("unknownRevenueShare", &S::unknownRevenueShare),
            Key::own("loadScript", &ProfileReader::loadScript),
        };
        return readKeys(*this, s_, root, keys, false);
    }

private:
    // Formats left out keep the length they had. Lengths are stored as they are read, so a bad
    // later entry can follow a good one already written to the copy.
    bool adLengths(const Json& v) {
        if (!v.is_object()) return fail("adLength", "expected an object of INTER, REWARDED and APP_OPEN seconds");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "adLength." + it.key();
            AdFormat f{};
            // Banners and medium rectangles have valid labels but no time on screen, so they are
            // refused here too.
            if (!formatByLabel(it.key(), f) || !isFullScreen(f))
                return fail(key, "unknown format (INTER, REWARDED or APP_OPEN)");
            // The check above lets three formats through, so the last branch can mean only
            // app-open.
            double& slot = f == AdFormat::Interstitial ? s_.interstitialLength
                           : f == AdFormat::Rewarded   ? s_.rewardedLength
                                                       : s_.appOpenLength;
            if (!seconds(key, it.value(), slot, true)) return false;
        }
        return true;
    }
    bool rewardOrder(const Json& v) {
        // Compares with `rewardOrderName`, so parsing and naming cannot drift apart. The string
        // test comes first because `get<std::string>` throws on another JSON type.
        for (RewardOrder o : {RewardOrder::RewardFirst, RewardOrder::HiddenFirst, RewardOrder::RewardMissing,
                              RewardOrder::RewardTwice})
            if (v.is_string() && v.get<std::string>() == rewardOrderName(o)) {
                s_.rewardOrder = o;
                return true;
            }
        return fail("rewardOrder",
                    "expected \"rewardFirst\", \"hiddenFirst\", \"rewardMissing\" or \"rewardTwice\", got " + v.dump());
    }
    bool revenueRange(const Json& v) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return fail("revenueRange", "expected [lowest, highest] in USD, got " + v.dump());
        const double lo = v[0].get<double>(), hi = v[1].get<double>();
        // Equal bounds are accepted and give every ad with known revenue the same amount. Without
        // the finite test an infinite upper bound would pass the comparisons.
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo < 0.0 || hi < lo)
            return fail("revenueRange", "expected 0 <= lowest <= highest, got " + v.dump());
        s_.revenueMin = lo;
        s_.revenueMax = hi;
        return true;
    }
    bool loadScript(const Json& v) {
        if (!v.is_object()) return fail("loadScript", "expected an object of format: [codes]");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "loadScript." + it.key();
            AdFormat f{};
            if (!formatByLabel(it.key(), f)) return fail(key, "unknown format (BANNER, MREC, INTER, REWARDED or APP_OPEN)");
            if (!it.value().is_array()) return fail(key, "expected an array of codes");
            std::vector<int> codes;
            // One bad code refuses the whole script; the list reaches the settings only after its
            // last code has passed.
            for (const Json& c : it.value()) {
                // Through double, so that a huge integer cannot wrap onto a valid code.
                const double d = c.is_number_integer() ? c.get<double>() : 0.5;
                // Anything unusable becomes 1, which is not a scriptable code and so fails below.
                // 204 stays 204; 204.5 and "204" arrive as 0.5 and become 1; 4294967500, which
                // could wrap to 204 in 32 bits, is out of range and becomes 1.
                const int code = d > -100000.0 && d < 100000.0 && d == std::floor(d) ? static_cast<int>(d) : 1;
                if (!isScriptableLoadCode(code))
                    return fail(key, "codes are 0 (fill), 204, -1009, -1000 or -1001, got " + c.dump());
                codes.push_back(code);
            }
            // Replaces the format's earlier script instead of adding to it; an empty array clears
            // it.
            s_.script(f) = std::move(codes);
        }
        return true;
    }

    MediationSettings& s_;
};

}  // namespace

double MediationSettings::adLength(AdFormat format) const {
    switch (format) {
        case AdFormat::Interstitial: return interstitialLength;
        case AdFormat::Rewarded: return rewardedLength;
        case AdFormat::AppOpen: return appOpenLength;
        // Ad views stay up until hidden or destroyed, so they have no length.
        default: return 0.0;
    }
}

bool isScriptableLoadCode(int code) {
    // The client's own codes (-4001 to -4003) are left out: they come from the state of the
    // client, not from a script.
    return code == 0 || code == MaxErrorCode::kNoFill || code == MaxErrorCode::kNoNetwork ||
           code == MaxErrorCode::kNetworkError || code == MaxErrorCode::kTimeout;
}

const char* rewardOrderName(RewardOrder order) {
    switch (order) {
        case RewardOrder::RewardFirst: return "rewardFirst";
        case RewardOrder::HiddenFirst: return "hiddenFirst";
        case RewardOrder::RewardMissing: return "rewardMissing";
        case RewardOrder::RewardTwice: return "rewardTwice";
    }
    // Reached only by a value outside the enum.
    return "";
}

bool parseMediationProfile(const std::string& text, const std::string& source, MediationSettings& settings,
                           std::string& error) {
    return parseProfileInto<ProfileReader>(text, source, settings, error);
}

bool loadMediationProfile(const std::filesystem::path& file, MediationSettings& settings, std::string& error) {
    return readProfileFile(file, error, [&](const std::string& text, const std::string& source, std::string& e) {
        return parseMediationProfile(text, source, settings, e);
    });
}

}  // namespace sky
