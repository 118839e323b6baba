/*
 * Maps each ad event to the name it is reported under and passes that name to the design-event
 * logger. Logs is the usual way in: it looks the value up through designEventName and, if there is
 * a name, sends it through LogEvent to Constant. The table is read by position, so its rows must
 * stay in the order of the Ads_Events values; a row inserted in the middle shifts the names of all
 * later events. A row too many does not compile, but a row too few goes unnoticed, because the
 * array fills its end with nullptr.
 */
#include "game/analytics/ads_logs_helper.h"

#include <array>

#include "game/analytics/constant.h"
#include "game/analytics/logging.h"

namespace sky {

namespace {

// Indexed by the Ads_Events value; nullptr rows send nothing.
constexpr std::array<const char*, kAdsEventsCount> kDesignEventNames = {
    "AppLovin_Initializing",              // 0 Initializing
    "AppLovin_Initialized",               // 1 Initialized
    "AppLovin_iAd_Request",               // 2 LoadInterstitial
    "AppLovin_rAd_Request",               // 3 LoadRewardedAd
    "AppLovin_iAd_Loaded",                // 4 InterstitialAdLoaded
    "AppLovin_rAd_Loaded",                // 5 RewardedAdLoaded
    "AppLovin_iAd_ShowCall",              // 6 ShowInterstitialAd
    "AppLovin_rAd_ShowCall",              // 7 ShowRewardedAd
    "AppLovin_iAd_WillDisplay",           // 8 InterstitialAdWillDisplay
    "AppLovin_rAd_WillDisplay",           // 9 RewardedAdWillDisplay
    "AppLovin_smalllBanner_WillDisplay",  // 10 SmallBannerWillDisplay (three l, as sent)
    "AppLovin_mediumBanner_WillDisplay",  // 11 MediumBannerWillDisplay
    "AppLovin_iAd_Displayed",             // 12 InterstitialAdDisplayed
    "AppLovin_rAd_Displayed",             // 13 RewardedAdDisplayed
    "AppLovin_iAd_NoInventory",           // 14 InterstitialAdNoInventory
    "AppLovin_rAd_NoInventory",           // 15 RewardedAdNoInventory
    "AppLovin_rAd_Started",               // 16 RewardedAdStarted
    "AppLovin_rAd_Reward",                // 17 RewardedAdReward
    "AppLovin_iAd_Clicked",               // 18 InterstitialAdClicked
    "AppLovin_rAd_Clicked",               // 19 RewardedAdClicked
    "AppLovin_iAd_Closed",                // 20 InterstitialAdClosed
    "AppLovin_rAd_Closed",                // 21 RewardedAdClosed
    nullptr,                              // 22 RewardedInterstitialAdClosed
    "AppLovin_Adapters_Initialized",      // 23 AdaptersInitialized
    "AppLovin_NotInitialized",            // 24 AdaptersNotInitialized
    "AppLovin_SB_Request",                // 25 LoadSmallBanner
    "AppLovin_AB_Request",                // 26 LoadSmallAdaptiveBanner
    "AppLovin_MB_Request",                // 27 LoadMediumBanner
    "AppLovin_SB_ShowCall",               // 28 ShowSmallBanner
    "AppLovin_AB_ShowCall",               // 29 ShowSmallAdaptiveBanner
    "AppLovin_MB_ShowCall",               // 30 ShowMediumBanner
    "AppLovin_SB_Loaded",                 // 31 SmallBannerLoaded
    "AppLovin_AB_Loaded",                 // 32 SmallAdaptiveBannerLoaded
    "AppLovin_MB_Loaded",                 // 33 MediumBannerLoaded
    "AppLovin_SB_NoInventory",            // 34 SmallBannerNoInventory
    "AppLovin_AB_NoInventory",            // 35 SmallAdaptiveBannerNoInventory
    "AppLovin_MB_NoInventory",            // 36 MediumBannerNoInventory
    "AppLovin_SB_Displayed",              // 37 SmallBannerDisplayed
    "AppLovin_AB_Displayed",              // 38 SmallAdaptiveBannerDisplayed
    "AppLovin_MB_Displayed",              // 39 MediumBannerDisplayed
    nullptr,                              // 40 SmallBannerClicked
    nullptr,                              // 41 SmallAdaptiveBannerClicked
    nullptr,                              // 42 MediumBannerClicked
    nullptr,                              // 43 SmallBannerClosed
    nullptr,                              // 44 SmallAdaptiveBannerClosed
    nullptr,                              // 45 MediumBannerClosed
    nullptr,                              // 46 SmallBannerOflline
    nullptr,                              // 47 InterstialOffline: a log line instead
    nullptr,                              // 48 RewardOFline
    "AppLovin_NotReadyNoInternet",        // 49 AdapterNotReadyNoInternet
    "AppLovin_OfflineInit",               // 50 offlineInit
    "AppLovin_iAd_RewardFailedToShow",    // 51 InterstitialAdFailedToShow
    "AppLovin_rAd_RewardFailedToShow",    // 52 RewardedAdFailedToShow
    "AppLovin_iad_NotLoaded",             // 53 InterstitialNotLoaded
    "AppLovin_iad_NotLoaded",             // 54 RewardedAdNotLoaded (shares the interstitial's)
    "AppLovin_smallBanner_NotLoaded",     // 55 SmallBannerNotLoaded
    "AppLovin_mediumBanner_NotLoaded",    // 56 MediumBannerNotLoaded
    "AppLovin_SB_Hide",                   // 57 SmallBannerHide
    "AppLovin_MB_Hide",                   // 58 MediumBannerHide
    "AppLovin_AppOpen_LoadRequest",       // 59 AppOpenLoadRequest
    "AppLovin_AppOpen_Loaded",            // 60 AppOpenLoaded
    "AppLovin_AppOpen_NotLoaded",         // 61 AppOpenNotLoaded
    "AppLovin_AppOpen_Closed",            // 62 AppOpenClosed
    "AppLovin_AppOpen_ShowCall",          // 63 AppOpenShowCall
    "AppLovin_AppOpen_NoInventory",       // 64 AppOpenNoInventory
    "AppLovin_AppOpen_Displayed",         // 65 AppOpenDisplayed
    "AppLovin_AppOpen_Clicked",           // 66 AppOpenClicked
    "AppLovin_AppOpen_FailedToShow",      // 67 AppOpenFailedToShow
    "AppLovin_AppOpen_WillDisplay",       // 68 AppOpenWillDisplay
};

}  // namespace

// Value 20 gives "AppLovin_iAd_Closed" and value 22 gives nullptr, the same answer as for a value
// outside the table, so a caller cannot tell those two cases apart. Nor can a name always be
// traced back to its event, since 53 and 54 share one. The pointer refers to a string literal: it
// stays valid for the whole run and must not be freed.
const char* AdsLogsHelper::designEventName(Ads_Events log) {
    const auto index = static_cast<int32_t>(log);
    // An enum variable can hold a number that no enumerator has, so both ends are checked. The
    // test for negatives must come before the cast to size_t below, which would turn -1 into a
    // huge index.
    if (index < 0 || index >= kAdsEventsCount) return nullptr;
    return kDesignEventNames[static_cast<size_t>(index)];
}

// Handles one event from start to finish and reports nothing back, so the caller does not learn
// whether a name was sent, dropped or never existed.
void AdsLogsHelper::Logs(Ads_Events log) {
    // Has to come before the lookup: row 47 is nullptr, so without this branch the event would
    // vanish without a trace. The line is written without asking whether the analytics client is
    // ready, unlike the design events.
    if (log == Ads_Events::InterstialOffline) {
        Logging::Log("GG >> AppLovin_iad_ShowCall_Offline");
        return;
    }
    // The null test also protects the call itself: LogEvent takes a std::string, and building one
    // from a null pointer is undefined behaviour.
    if (const char* name = designEventName(log)) LogEvent(name);
}

// Takes any text, not just names from the table. The argument is a std::string, so the overload
// that accepts null is not the one chosen. Constant turns ":" and "." into "_", so "a:b.c" goes
// out as "a_b_c"; the table's names contain neither and pass unchanged. Until
// Constant::firebaseInitialized is true the event is dropped, not queued, so early ad events do
// not arrive later.
void AdsLogsHelper::LogEvent(const std::string& log) { Constant::LogDesignEvent(log); }

}  // namespace sky
