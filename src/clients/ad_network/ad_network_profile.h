#pragma once
// How the simulated ad network behaves: start-up, fill, latencies, scripted load answers,
// ad lengths, app-open expiry, injected exceptions, and which thread delivers events. The
// defaults are a plausible service; a profile file changes any of them.
//
// Profile file (JSON object; every key optional):
//   "startLatency": 0.3,        seconds until the start completes
//   "fillRate": 0.9,            share of loads of production units that deliver an ad
//                               (test units always fill)
//   "loadLatency": 1.0,         seconds from request to answer ...
//   "loadLatencyJitter": 0.5,   ... plus up to this much more, drawn per load
//   "adLength": {"interstitial": 5, "rewarded": 15, "app_open": 5},  seconds on screen
//   "autoClose": true,          full-screen ads close by themselves after their length
//   "appOpenExpiryHours": 4,    an app-open ad older than this fails to show
//   "eventsOnMainThread": false,
//   "waitForDelivery": true,    a frame waits for the events due by its time
//   "loadScript": {"banner": ["noFill", "fill"]}   answers of the next loads of a format
//                               (banner, mrec, interstitial, rewarded, app_open): "fill",
//                               "noFill", "networkError", "invalidRequest", "internalError",
//                               and for app_open "nothing" (neither an ad nor an error)
//   "throwOn": ["banner.load"]  calls that throw: initialize, banner.create, banner.load,
//                               banner.show, banner.hide, banner.destroy, interstitial.create,
//                               interstitial.load, interstitial.show, rewarded.create,
//                               rewarded.load, rewarded.show, appOpen.load, appOpen.show,
//                               appOpen.destroy
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sky {

enum class AdNetworkFormat { Banner, MRec, Interstitial, Rewarded, AppOpen };
constexpr size_t kAdNetworkFormats = 5;
// "banner", "mrec", "interstitial", "rewarded", "app_open": also the overlay kinds.
const char* adNetworkFormatName(AdNetworkFormat format);

// A scripted load answer.
enum class LoadAnswer { Fill, NoFill, NetworkError, InvalidRequest, InternalError, Nothing };
const char* loadAnswerName(LoadAnswer answer);

struct AdNetworkSettings {
    double startLatency = 0.3;
    double fillRate = 0.9;
    double loadLatency = 1.0;
    double loadLatencyJitter = 0.5;
    double interstitialLength = 5.0;
    double rewardedLength = 15.0;
    double appOpenLength = 5.0;
    bool autoClose = true;
    double appOpenExpiryHours = 4.0;
    bool eventsOnMainThread = false;
    bool waitForDelivery = true;
    std::array<std::vector<LoadAnswer>, kAdNetworkFormats> loadScript;  // by AdNetworkFormat
    std::set<std::string> throwOn;

    std::vector<LoadAnswer>& script(AdNetworkFormat f) { return loadScript[static_cast<size_t>(f)]; }
    double adLength(AdNetworkFormat format) const;
};

// The calls an exception can be injected into.
const std::vector<std::string>& adNetworkCalls();

// Reads `file` into `settings`. On any problem returns false, leaves `settings` as it was
// and says in `error` what is wrong, naming the key.
bool loadAdNetworkProfile(const std::filesystem::path& file, AdNetworkSettings& settings, std::string& error);
bool parseAdNetworkProfile(const std::string& text, const std::string& source, AdNetworkSettings& settings,
                           std::string& error);

}  // namespace sky
