#pragma once
// How the simulated mediation client behaves: fill, latencies, scripted load failures, ad
// lengths, the order of reward and hidden events, and which thread delivers events. The
// defaults are a plausible service; a profile file changes any of them.
//
// Profile file (JSON object; every key optional):
//   "initLatency": 0.5,          seconds until initialisation completes
//   "initSucceeds": true,
//   "fillRate": 0.9,             share of loads that deliver an ad (0 to 1)
//   "loadLatency": 1.0,          seconds from request to answer ...
//   "loadLatencyJitter": 0.5,    ... plus up to this much more, drawn per load
//   "adLength": {"INTER": 5, "REWARDED": 15, "APP_OPEN": 5},   seconds on screen
//   "autoClose": true,           full-screen ads close by themselves after their length
//   "rewardOrder": "rewardFirst" | "hiddenFirst" | "rewardMissing" | "rewardTwice",
//   "eventsOnMainThread": false, deliver events on the main thread (revenue never is)
//   "waitForDelivery": true,     a frame waits for the events due by its time
//   "revenueRange": [0.0005, 0.02],   USD per impression
//   "unknownRevenueShare": 0.0,  share of ads whose revenue reads -1
//   "loadScript": {"INTER": [204, -1009, 0]}   answers of the next loads of a format
//                                (0 fills; 204, -1009, -1000, -1001 fail with that code)
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "clients/mediation/mediation_client.h"

namespace sky {

enum class RewardOrder { RewardFirst, HiddenFirst, RewardMissing, RewardTwice };

struct MediationSettings {
    double initLatency = 0.5;
    bool initSucceeds = true;
    double fillRate = 0.9;
    double loadLatency = 1.0;
    double loadLatencyJitter = 0.5;
    double interstitialLength = 5.0;
    double rewardedLength = 15.0;
    double appOpenLength = 5.0;
    bool autoClose = true;
    RewardOrder rewardOrder = RewardOrder::RewardFirst;
    bool eventsOnMainThread = false;
    // Off, the client's thread delivers as soon as the world's clock passes an event,
    // while the frame runs: not repeatable, but it exercises the hand-off for real.
    bool waitForDelivery = true;
    double revenueMin = 0.0005;
    double revenueMax = 0.02;
    double unknownRevenueShare = 0.0;
    std::array<std::vector<int>, 5> loadScript;  // by AdFormat

    std::vector<int>& script(AdFormat format) { return loadScript[static_cast<size_t>(format)]; }
    double adLength(AdFormat format) const;
};

// Codes a profile may script: 0 (fill) and the service's load failures.
bool isScriptableLoadCode(int code);
const char* rewardOrderName(RewardOrder order);

// Reads `file` into `settings`. On any problem returns false, leaves `settings` as it was
// and says in `error` what is wrong, naming the key.
bool loadMediationProfile(const std::filesystem::path& file, MediationSettings& settings, std::string& error);
// The same for profile text already in memory; `source` names it in messages.
bool parseMediationProfile(const std::string& text, const std::string& source, MediationSettings& settings,
                           std::string& error);

}  // namespace sky
