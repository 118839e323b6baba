#pragma once
// The MAX manager: serves every interstitial, rewarded video and app-open ad the game
// shows, and the medium rectangle of the scene ad triggers. One lives for the whole
// process (AdsManagerWrapper::Instance); a second one is destroyed when created.
//
// The mediation client may raise its events on its own thread. Every handler here only
// hands its work to the main thread through the world's dispatcher, so the statuses, the
// flags, the delayed retries and the store are touched on the main thread alone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clients/mediation/mediation_client.h"
#include "engine/component.h"
#include "game/ads/ad_hand_off.h"
#include "game/ads/ad_types.h"
#include "game/ads/grs_ad_ids.h"

namespace sky {

class AdsManagerWrapper : public Component {
public:
    // What a screen grants when its rewarded video pays out.
    using RewardUserDelegate = std::function<void()>;
    using InitializeCallback = std::function<void()>;
    using InitializeSubscription = uint64_t;

    static inline Ref<AdsManagerWrapper> Instance;
    static inline AdType adsStatus = AdType::NOAds;
    static inline AdLoadingStatus iAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus smallBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus mediumBannerStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus rAdStatus = AdLoadingStatus::NotLoaded;
    static inline AdLoadingStatus appOpenAdStatus = AdLoadingStatus::NotLoaded;
    // The callback of the last rewarded video shown; kept after use.
    static inline RewardUserDelegate NotifyReward;

    // onInitializeEvent: subscribers may come and go from any thread; never raised.
    static InitializeSubscription addOnInitializeEvent(InitializeCallback callback);
    static void removeOnInitializeEvent(InitializeSubscription subscription);
    static size_t onInitializeEventSize();

    // Scene settings.
    std::string SdkKey = GRS_AdIDs::kMaxSdkKey;
    std::string InterID = GRS_AdIDs::kMaxInterstitialId;
    std::string RewardedID = GRS_AdIDs::kMaxRewardedId;
    std::string BannerID = GRS_AdIDs::kMaxBannerId;
    std::string RectBannerID = GRS_AdIDs::kMaxMRecId;
    std::string AppOpenID = GRS_AdIDs::kMaxAppOpenId;
    std::vector<std::string> TestDevices{GRS_AdIDs::kMaxTestDevice};

    int32_t retryAttemptIAD = 0;  // consecutive interstitial load failures
    int32_t retryAttempt = 0;     // consecutive rewarded load failures
    bool isAppLovinInitiallized = false;
    bool isSBannerDisplayed = false;
    bool isMBannerDisplayed = false;
    bool isSmallBannerLoaded = false;
    bool isMediumBannerLoaded = false;
    bool ForeGroundedAD = false;  // a full-screen ad was handed over for display

    void Initialize();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeAppOpenAds();
    void InitializeSmallBannerAds(BannerPosition position);
    void InitializeMRecAds(AdViewPosition position);

    void LoadInterstitial();
    void LoadRewardedAd();
    void LoadAppOpenAd();
    void LoadSmallBanner(BannerPosition position);
    void LoadMediumBanner(AdViewPosition position);

    bool IsInterstitialAdReady() const;
    bool IsRewardedAdReady() const;
    bool IsAppOpenAdReady() const;
    bool IsSmallBannerReady() const { return isSmallBannerLoaded; }
    bool IsMediumBannerReady() const { return isMediumBannerLoaded; }

    void ShowInterstitial();
    void ShowRewardedVideo(RewardUserDelegate _delegate);
    void ShowAppOpenAdIfReady();
    void ShowSmallBanner();
    void ShowMediumBanner();
    void HideSmallBannerEvent();
    void HideMediumBanner();

    // The app-open hidden event's work.
    void OnAppOpenDismissedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    static void resetClassFlags();

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    // Adds a handler to `list` that hands `work` to the main thread.
    template <class... Args>
    void listen(EventList<Args...>& list, void (AdsManagerWrapper::*work)(Args...));
    MediationClient* client() const;

    void OnSdkInitializedEvent(const MaxSdkConfiguration& configuration);
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    void OnInterstitialLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialLoadFailedEvent(const std::string& adUnitId, const MaxErrorInfo& error);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const MaxErrorInfo& error,
                                              const MaxAdInfo& adInfo);
    void OnInterstitialClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnInterstitialHiddenEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const MaxErrorInfo& error);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const MaxErrorInfo& error,
                                          const MaxAdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const MaxReward& reward,
                                         const MaxAdInfo& adInfo);

    void OnAppOpenLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenLoadFailedEvent(const std::string& adUnitId, const MaxErrorInfo& error);
    void OnAppOpenDisplayedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnAppOpenFailedToDisplayEvent(const std::string& adUnitId, const MaxErrorInfo& error,
                                       const MaxAdInfo& adInfo);
    void OnAppOpenClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    void OnBannerAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnBannerAdLoadFailedEvent(const std::string& adUnitId, const MaxErrorInfo& error);
    void OnBannerAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnMRecAdLoadedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);
    void OnMRecAdLoadFailedEvent(const std::string& adUnitId, const MaxErrorInfo& error);
    void OnMRecAdClickedEvent(const std::string& adUnitId, const MaxAdInfo& adInfo);

    // The client whose lists hold this manager's handlers, and how to take them out again.
    MediationClient* subscribedTo_ = nullptr;
    AdSubscriptions subscriptions_;
};

}  // namespace sky
