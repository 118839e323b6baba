/*
 * Declares an abstract component whose pure virtual functions divide ad work into readiness
 * checks, loads, shows and hides for each ad format. A few non-virtual functions sit on top and
 * pass their calls to the virtual ones, so a derived class supplies the behaviour and inherits the
 * alternative names. The load statuses are static and belong to the class rather than to an
 * instance; apart from the reset, no function defined here reads or sets them.
 */
#pragma once
// The contract of a network-specific ad manager: every operation one offers. No manager of
// the game derives from it (both are stand-alone); it fixes the names and the statuses.
#include "engine/component.h"
#include "game/ads/ad_types.h"

namespace sky {

class MediationHandler : public Component {
public:
    // These are separate variables from the statuses of the same name in AdsManagerWrapper:
    // setting iAdStatus on one class leaves the other unchanged. All derived classes would share
    // this one set.
    static inline AdLoadingStatus iAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus smallBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus smallAdaptiveBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus smallSmartBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus mediumBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus vAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus rAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus riAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus aoAdStatus = AdLoadingStatus::NotLoaded;

    // A derived class that leaves even one of these undefined stays abstract and can't be created.
    // The checks aren't const, so an override can't be const either.
    virtual bool IsRewardedAdReady() = 0;
    virtual bool IsRewardedInterstitialAdReady() = 0;
    virtual bool IsMediumBannerReady() = 0;
    virtual bool IsSmallBannerReady() = 0;
    virtual bool IsSmallAdaptiveBannerReady() = 0;
    virtual bool IsSmallSmartBannerReady() = 0;
    virtual bool IsVideoAdReady() = 0;
    virtual bool IsInterstitialAdReady() = 0;
    virtual bool IsstaticInterstitialAdReady() = 0;
    virtual void LoadSmallBanner() = 0;
    virtual void LoadMediumBanner() = 0;
    virtual void LoadSmallAdaptiveBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void LoadstaticInterstitial() = 0;
    virtual void LoadVideo() = 0;
    virtual void LoadRewardedVideo() = 0;
    virtual void LoadRewardedInterstitial() = 0;
    virtual void LoadAppOpenAd() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowstaticInterstitial() = 0;
    virtual void ShowVideo() = 0;
    virtual void ShowSmallBanner(AdPosition pos) = 0;
    virtual void ShowSmallAdaptiveBanner(AdPosition pos) = 0;
    virtual void ShowSmallSmartBanner(AdPosition pos) = 0;
    virtual void ShowMediumBanner(AdPosition pos) = 0;
    virtual void HideSmallBannerEvent() = 0;
    virtual void HideSmallAdaptiveBannerEvent() = 0;
    virtual void HideSmallSmartBannerEvent() = 0;
    virtual void HideMediumBannerEvent() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void SHowBannerAfterAppOpenAd() = 0;
    virtual void showLoading() = 0;

    // These forwarders aren't virtual: ShowSbanner(pos) ends in the derived class's
    // ShowSmallBanner(pos), so behaviour is changed by overriding the latter.
    void ShowSbanner(AdPosition pos) { ShowSmallBanner(pos); }
    void showSAdaptiveBanner(AdPosition pos) { ShowSmallAdaptiveBanner(pos); }
    void ShowMbanner(AdPosition pos) { ShowMediumBanner(pos); }
    void hideSmallBanner() { HideSmallBannerEvent(); }
    void HideSmallAdaptiveBanner() { HideSmallAdaptiveBannerEvent(); }
    void hideMediumBanner() { HideMediumBannerEvent(); }
    // Asks for a rewarded interstitial only when none is ready.
    void showRewardedVideoAd() {
        if (!IsRewardedInterstitialAdReady()) LoadRewardedInterstitial();
    }

    static void resetClassFlags();

protected:
    MediationHandler() = default;
};

}  // namespace sky
