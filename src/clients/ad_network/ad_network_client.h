#pragma once
// The ad network (AdMob) as the game talks to it: a start with a completion callback,
// banner views made from an ad unit, a size and a screen position, interstitial and
// rewarded ads made per ad unit, app-open ads loaded through a callback, an empty ad
// request, and the main-thread dispatcher. The simulated client (simulated_ad_network.h)
// behaves as the service documents; a device binding would be another.
//
// Calls are made from the main thread; any of them may throw AdNetworkException. Events
// and the app-open load callback may arrive on another thread: a handler that touches game
// state hands its work to `runOnMainThread`, which runs it during the next frame update.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "clients/event_list.h"

namespace sky {

// The screen anchors of a banner view.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* adPositionName(AdPosition position);

// Sizes in density-independent pixels.
struct AdSize {
    int width = 0, height = 0;
    static constexpr AdSize Banner() { return {320, 50}; }
    static constexpr AdSize MediumRectangle() { return {300, 250}; }
    bool isMediumRectangle() const { return width == 300 && height == 250; }
};

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

// What a load asks for. The game sends it empty.
struct AdRequest {};

namespace AdNetworkErrorCode {
inline constexpr int kInternalError = 0;
inline constexpr int kInvalidRequest = 1;
inline constexpr int kNetworkError = 2;
inline constexpr int kNoFill = 3;
// Show failures of full-screen ads.
inline constexpr int kAdAlreadyUsed = 101;
inline constexpr int kAdNotReady = 102;
inline constexpr int kAdExpired = 103;
inline constexpr int kAnotherAdShowing = 104;
}  // namespace AdNetworkErrorCode

struct AdError {
    int code = 0;
    std::string message;
    // "Code 3: No fill", the text form the game writes after a failure.
    std::string toString() const { return "Code " + std::to_string(code) + ": " + message; }
};

struct AdValue {
    int64_t value = 0;  // micros of the currency
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

struct InitializationStatus {
    bool complete = false;
};

// What an injected failure throws.
class AdNetworkException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetPosition(AdPosition position) = 0;
    virtual void Destroy() = 0;

    EventList<> OnAdLoaded;
    EventList<const AdError&> OnAdFailedToLoad;
    EventList<> OnAdOpening;  // the player opened the ad's page
    EventList<> OnAdClosed;   // ... and came back
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;  // single use; a second show shows nothing

    EventList<> OnAdLoaded;
    EventList<const AdError&> OnAdFailedToLoad;
    EventList<> OnAdOpening;
    EventList<> OnAdClosed;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;  // single use; a second show fails to show

    EventList<> OnAdLoaded;
    EventList<const AdError&> OnAdFailedToLoad;
    EventList<> OnAdOpening;
    EventList<const AdError&> OnAdFailedToShow;
    EventList<const Reward&> OnUserEarnedReward;  // only when watched to the end
    EventList<> OnAdClosed;
};

class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    virtual std::string GetResponseInfo() const = 0;
    virtual void Show() = 0;  // fails once used or 4 hours after its load
    virtual void Destroy() = 0;

    EventList<const AdValue&> OnAdPaid;
    EventList<> OnAdImpressionRecorded;
    EventList<> OnAdClicked;
    EventList<> OnAdFullScreenContentOpened;
    EventList<> OnAdFullScreenContentClosed;
    EventList<const AdError&> OnAdFullScreenContentFailed;
};

// The app-open load's answer: an ad, an error, or (a fault of the service) neither.
using AppOpenLoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;

class AdNetworkClient {
public:
    virtual ~AdNetworkClient() = default;

    // Starts the service; `done` is called once it has started. Loads before then fail.
    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                               AppOpenLoadCallback callback) = 0;
    // The main-thread dispatcher: runs `work` during the next frame update. Any thread.
    virtual void runOnMainThread(std::function<void()> work) = 0;

    // The service's published test units, one per format.
    static constexpr const char* kTestBannerUnit = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kTestInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* kTestRewardedUnit = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* kTestAppOpenUnit = "ca-app-pub-3940256099942544/9257395921";
    static bool isTestUnit(const std::string& adUnitId);
    // "ca-app-pub-" publisher number, a slash and a ten-digit unit number.
    static bool isWellFormedUnit(const std::string& adUnitId);
};

}  // namespace sky
