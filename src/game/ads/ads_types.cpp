/*
 * Tells the type registry which ad components exist and under which strings their settings and
 * operations are reached, so that code holding only a name can find them. One pass covers the
 * mediation contract, the MAX manager, the AdMob manager, the ad triggers through their own
 * function, and last the class-level resets. The strings stand apart from the C++ names: renaming
 * a member leaves its string as it was, while changing a string breaks lookups by the old one.
 */
#include "game/ads/ads_types.h"

#include "engine/class_flags.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "game/ads/ad_triggers.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/ads/grs_ad_ids.h"
#include "game/ads/mediation_handler.h"

namespace sky {

void registerAdsTypes() {
    // Lets a second call return before it adds the same names and resets again.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = TypeRegistry::global();
    r.add<MediationHandler>("MediationHandler");
    using M = AdsManagerWrapper;
    // The ops listed for this manager are methods without parameters. Those that take a banner
    // position or a reward callback, such as LoadSmallBanner and ShowRewardedVideo, have no name
    // here.
    r.add<M>("AdsManagerWrapper")
        .field("SdkKey", &M::SdkKey)
        .field("InterID", &M::InterID)
        .field("RewardedID", &M::RewardedID)
        .field("BannerID", &M::BannerID)
        .field("RectBannerID", &M::RectBannerID)
        .field("AppOpenID", &M::AppOpenID)
        .field("TestDevices", &M::TestDevices)
        .op("Initialize", &M::Initialize)
        .op("InitializeInterstitialAds", &M::InitializeInterstitialAds)
        .op("InitializeRewardedAds", &M::InitializeRewardedAds)
        .op("InitializeAppOpenAds", &M::InitializeAppOpenAds)
        .op("LoadInterstitial", &M::LoadInterstitial)  // the back-off retries call these two by name
        .op("LoadRewardedAd", &M::LoadRewardedAd)
        .op("LoadAppOpenAd", &M::LoadAppOpenAd)
        .op("ShowInterstitial", &M::ShowInterstitial)
        .op("ShowAppOpenAdIfReady", &M::ShowAppOpenAdIfReady)
        .op("ShowSmallBanner", &M::ShowSmallBanner)
        .op("ShowMediumBanner", &M::ShowMediumBanner)
        .op("HideSmallBannerEvent", &M::HideSmallBannerEvent)
        .op("HideMediumBanner", &M::HideMediumBanner);

    using A = AdmobAdsManager;
    r.add<A>("AdmobAdsManager")
        .field("admob_AppID", &A::admob_AppID)
        .field("admob_InterID", &A::admob_InterID)
        .field("admob_StaticInterID", &A::admob_StaticInterID)
        .field("admob_BannerID", &A::admob_BannerID)
        .field("admob_MRecID", &A::admob_MRecID)
        .field("admob_rewardID", &A::admob_rewardID)
        .field("admob_BannerID2", &A::admob_BannerID2)
        .field("admob_appopen", &A::admob_appopen)
        .field("UseTestAds", &A::UseTestAds)
        .op("InitializeAds", &A::InitializeAds)
        .op("HideSmallBanner", &A::HideSmallBanner)
        .op("hideMediumBanner", &A::hideMediumBanner)
        .op("HideSmallBanner2", &A::HideSmallBanner2)
        .op("LoadInterstitial", &A::LoadInterstitial)
        .op("ShowInterstitial", &A::ShowInterstitial)
        .op("LoadIntertitialStatic", &A::LoadIntertitialStatic)
        .op("ShowIntertitialStatic", &A::ShowIntertitialStatic)
        .op("LoadRewardedVideo", &A::LoadRewardedVideo)
        .op("ShowRewardedVideo", &A::ShowRewardedVideo)
        .op("LoadAppOpenAd", &A::LoadAppOpenAd)
        .op("ShowAppOpenAd", &A::ShowAppOpenAd)
        .op("DestroyAd", &A::DestroyAd);
    registerAdTriggerTypes();

    // Static members belong to no component, so they outlast the one that set them. Each class
    // hands over its own reset, and a class with new static state needs a line here too.
    ClassFlags::registerReset(&AdsManagerWrapper::resetClassFlags);
    ClassFlags::registerReset(&MediationHandler::resetClassFlags);
    ClassFlags::registerReset(&GRS_AdIDs::resetClassFlags);
    ClassFlags::registerReset(&AdmobAdsManager::resetClassFlags);
}

}  // namespace sky
