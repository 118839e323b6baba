#pragma once
// The AdMob manager: starts the ad network client, keeps the three banner views (the small
// banner, a second small banner and the medium rectangle), serves its own full-screen
// formats (interstitial, static interstitial, rewarded video, app-open ad) to whoever asks,
// and, when the player comes back to the game, asks the MAX manager for an app-open ad. One
// lives for the whole process (AdmobAdsManager::ins); a second one destroys its object.
//
// The client may raise its events on another thread. Every handler here only hands its
// work to the client's main-thread dispatcher, so the flags, the statuses and the log are
// touched on the main thread alone. Exceptions of the client are caught and ignored; a
// failing call leaves the manager's flags as they were.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clients/ad_network/ad_network_client.h"
#include "engine/component.h"
#include "game/ads/ad_hand_off.h"
#include "game/state/saved_settings.h"
#include "game/ads/ad_types.h"
#include "game/analytics/reward_type.h"

namespace sky {

class AdmobAdsManager : public Component {
public:
    static inline Ref<AdmobAdsManager> ins;
    static inline bool isSmallBannerLoaded = false;
    static inline bool isMediumBannerLoaded = false;
    static inline bool isSmallBannerLoaded4 = false;
    // The app-open suppression flag: while true, the next return of the application to the
    // foreground shows no app-open ad and clears the flag. Set just before the game itself
    // covers the app or sends the player out of it; cleared by the full-screen close
    // handlers. Main thread only, like every ad flag.
    static inline bool _appopenShow = true;
    // The saved key of the reward-status operations.
    static constexpr const char* _RewardType = saved::RewardType.key;

    // Scene settings: the production units (the network's ad-unit form); `UseTestAds`
    // swaps all but the rewarded unit for the network's test units when the manager is made.
    std::string admob_AppID = "ca-app-pub-6104533462701817~4715027302";
    std::string admob_InterID = "ca-app-pub-6104533462701817/2081937341";
    std::string admob_StaticInterID = "ca-app-pub-6104533462701817/5823644107";
    std::string admob_BannerID = "ca-app-pub-6104533462701817/8329106527";
    std::string admob_MRecID = "ca-app-pub-6104533462701817/3260813948";
    std::string admob_rewardID = "ca-app-pub-6104533462701817/9746520183";
    std::string admob_BannerID2 = "ca-app-pub-6104533462701817/1947382650";
    std::string admob_appopen = "ca-app-pub-6104533462701817/6638271094";
    bool UseTestAds = false;

    bool isInternetAvailable = false;
    bool isAdsInitialized = false;
    std::shared_ptr<BannerView> smallBannerView;
    std::shared_ptr<BannerView> mediumBannerView;
    std::shared_ptr<BannerView> smallBannerView4;

    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<InterstitialAd> staticInterstitial;
    std::shared_ptr<RewardedAd> rewardedAd;
    bool isRewardedLoading = false;
    std::shared_ptr<AppOpenAd> appOpenAd;
    bool canShowAppOpen = true;
    AdLoadingStatus aoAdStatus = AdLoadingStatus::NotLoaded;
    std::chrono::system_clock::time_point AppOpenAdloadTime{};
    bool appopenLoaded = false;
    bool isShowingAppOpenAd = false;

    // Start-up and guards.
    void InitializeAds();
    bool CheckInitialization();
    bool IsInternetConnection();

    // Banners.
    void ShowSmallAdaptiveBanner(AdPosition position);
    void HideSmallBanner();
    void ShowMediumBanner(AdPosition position);
    void hideMediumBanner();
    void ShowSmallBanner4(AdPosition position);
    void HideSmallBanner2();

    // Full-screen formats.
    void LoadInterstitial();
    void ShowInterstitial();
    bool IsInterstitialAdReady() const;
    void LoadIntertitialStatic();
    void ShowIntertitialStatic();
    void LoadRewardedVideo();
    void ShowRewardedVideo();
    static void SetRewardStatus(RewardType reward);
    static int32_t GetRewardStatus();
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void DestroyAd();

    // Banner event work (run on the main thread).
    void SmallBanner_HandleOnAdLoaded();
    void SmallBanner_HandleOnAdFailedToLoad(const AdError& error);
    void SmallBanner_HandleOnAdOpened();
    void SmallBanner_HandleOnAdClosed();
    void SmallBanner_HandleOnAdLoaded4();
    void SmallBanner_HandleOnAdFailedToLoad4(const AdError& error);
    void SmallBanner_HandleOnAdOpened4();
    void SmallBanner_HandleOnAdClosed4();
    void MediumBanner_HandleOnAdLoaded();
    void MediumBanner_HandleOnAdFailedToLoad(const AdError& error);
    void MediumBanner_HandleOnAdOpened();
    void MediumBanner_HandleOnAdClosed();
    // Full-screen event work.
    void HandleOnIntertitialAdLoaded();
    void HandleOnIntertitialAdFailedToLoad(const AdError& error);
    void HandleOnIntertitialAdOpened();
    void HandleOnIntertitialAdClosed();
    void HandleOnIntertitialStaticAdLoaded();
    void HandleOnIntertitialStaticAdFailedToLoad(const AdError& error);
    void HandleOnIntertitialStaticAdOpened();
    void HandleOnIntertitialStaticAdClosed();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const AdError& error);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const AdError& error);
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(const Reward& reward);

    // UTC now on the engine's clock (process start plus the world's unscaled time), so
    // that tests can move it.
    std::chrono::system_clock::time_point utcNow() const;

    static void resetClassFlags();

protected:
    void onCreate() override;
    void onStart() override;
    void onFocus(bool focus) override;
    void onDestroy() override;

private:
    AdNetworkClient* client() const;
    MainThreadPost post() const;
    AdRequest CreateAdRequest() const { return AdRequest{}; }
    void Init_Firebase() {}

    void LoadSmallBanner();
    void LoadSmallBanner4();
    void LoadMediumBanner();
    bool IsSmallBannerAdReady() const { return smallBannerView && isSmallBannerLoaded; }
    bool IsSmallBannerAdReady4() const { return smallBannerView4 && isSmallBannerLoaded4; }
    bool IsMediumBannerAdReady() const { return mediumBannerView && isMediumBannerLoaded; }
    void BindSmallBannerEvents();
    void BindSmallBannerEvents4();
    void BindMediumBannerEvents();

    bool IsIntertitialStaticAdReady() const;
    bool IsRewardedAdReady() const;
    bool IsAppOpenAdAvailable() const;
    void BindIntertitialEvents();
    void BindIntertitialStaticEvents();
    void BindRewardedEvents();
    void RegisterAppOpenEvents(const std::shared_ptr<AppOpenAd>& Openad);

    void OnInitializationComplete(const InitializationStatus& status);
    // The app-open load callback's work, and the app-open events'.
    void OnAppOpenLoadAnswer(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error);
    void OnAppOpenPaid(const AdValue& value);
    void OnAppOpenImpression();
    void OnAppOpenClicked();
    void OnAppOpenOpened();
    void OnAppOpenClosed();
    void OnAppOpenFailed(const AdError& error);

    // Removes this manager's handler of `list` (if any), then adds it again.
    template <class... Args>
    void rebind(EventList<Args...>& list, uint64_t& token, void (AdmobAdsManager::*work)(Args...));
    struct Tokens {
        uint64_t loaded = 0, failed = 0, opening = 0, closed = 0;
    };
    Tokens interstitialTokens_, staticTokens_;
};

}  // namespace sky
