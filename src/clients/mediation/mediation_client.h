#pragma once
// The ad mediation service (MAX) as the game talks to it: an SDK key and test devices,
// initialisation with a completion event, full-screen formats (interstitial, rewarded,
// app-open) loaded, checked and shown by ad unit identifier, banner and medium-rectangle
// views, and process-wide event lists per format. The simulated client
// (simulated_mediation.h) behaves as the service documents; a device binding would be another.
//
// Calls are made from the main thread. Events may arrive on any thread: a handler that
// touches game state hands its work to the main thread itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients/event_list.h"

namespace sky {

enum class AdFormat { Banner, MRec, Interstitial, Rewarded, AppOpen };

// The format as ad information names it.
constexpr const char* adFormatLabel(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::MRec: return "MREC";
        case AdFormat::Interstitial: return "INTER";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APP_OPEN";
    }
    return "";
}

constexpr bool isFullScreen(AdFormat format) {
    return format == AdFormat::Interstitial || format == AdFormat::Rewarded || format == AdFormat::AppOpen;
}

// Where a banner or medium rectangle sits on the screen.
enum class AdViewPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };
using BannerPosition = AdViewPosition;

struct AdViewSize {
    int width = 0, height = 0;  // density-independent pixels
};
// Ad views have fixed sizes: 320x50 banners, 300x250 medium rectangles.
constexpr AdViewSize adViewSize(AdFormat format) {
    return format == AdFormat::MRec ? AdViewSize{300, 250} : AdViewSize{320, 50};
}

// Error codes carried by load and display failures.
namespace MaxErrorCode {
inline constexpr int kNoFill = 204;
inline constexpr int kNoNetwork = -1009;
inline constexpr int kNetworkError = -1000;
inline constexpr int kTimeout = -1001;
// This client's own codes for calls that cannot succeed.
inline constexpr int kNotInitialised = -4001;
inline constexpr int kAdNotReady = -4002;
inline constexpr int kFullScreenAdAlreadyShowing = -4003;
}  // namespace MaxErrorCode

struct MaxAdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;  // adFormatLabel()
    std::string networkName;
    double revenue = -1.0;  // USD for this impression; -1 when unknown
};

struct MaxErrorInfo {
    int code = 0;
    std::string message;
};

struct MaxReward {
    std::string label;
    int amount = 0;
};

struct MaxSdkConfiguration {
    bool isSuccessfullyInitialized = false;
};

// The events of one format. Ad views (banner, MREC) raise no displayed, display-failed or
// hidden events; only rewarded ads raise reward-received.
struct AdFormatEvents {
    EventList<const std::string&, const MaxAdInfo&> loaded;
    EventList<const std::string&, const MaxErrorInfo&> loadFailed;
    EventList<const std::string&, const MaxAdInfo&> displayed;
    EventList<const std::string&, const MaxErrorInfo&, const MaxAdInfo&> displayFailed;
    EventList<const std::string&, const MaxAdInfo&> clicked;
    EventList<const std::string&, const MaxAdInfo&> hidden;
    EventList<const std::string&, const MaxAdInfo&> revenuePaid;
    EventList<const std::string&, const MaxReward&, const MaxAdInfo&> rewardReceived;
};

class MediationClient {
public:
    virtual ~MediationClient() = default;

    virtual void setSdkKey(const std::string& sdkKey) = 0;
    virtual void setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& identifiers) = 0;
    // Completes later through `sdkInitialized`; loads and shows before then fail.
    virtual void initializeSdk() = 0;
    virtual bool isInitialized() const = 0;

    // Full-screen formats, by ad unit identifier. Ready only once the loaded event has been
    // raised; a shown ad is used up.
    virtual void loadAd(AdFormat format, const std::string& adUnitId) = 0;
    virtual bool isAdReady(AdFormat format, const std::string& adUnitId) const = 0;
    virtual void showAd(AdFormat format, const std::string& adUnitId) = 0;

    // Banner and medium-rectangle views: created at a position (which starts their load),
    // then shown, hidden and destroyed.
    virtual void createAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void setAdViewExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) = 0;
    virtual void showAdView(const std::string& adUnitId) = 0;
    virtual void hideAdView(const std::string& adUnitId) = 0;
    virtual void destroyAdView(const std::string& adUnitId) = 0;

    void loadInterstitial(const std::string& id) { loadAd(AdFormat::Interstitial, id); }
    bool isInterstitialReady(const std::string& id) const { return isAdReady(AdFormat::Interstitial, id); }
    void showInterstitial(const std::string& id) { showAd(AdFormat::Interstitial, id); }
    void loadRewardedAd(const std::string& id) { loadAd(AdFormat::Rewarded, id); }
    bool isRewardedAdReady(const std::string& id) const { return isAdReady(AdFormat::Rewarded, id); }
    void showRewardedAd(const std::string& id) { showAd(AdFormat::Rewarded, id); }
    void loadAppOpenAd(const std::string& id) { loadAd(AdFormat::AppOpen, id); }
    bool isAppOpenAdReady(const std::string& id) const { return isAdReady(AdFormat::AppOpen, id); }
    void showAppOpenAd(const std::string& id) { showAd(AdFormat::AppOpen, id); }
    void createBanner(const std::string& id, BannerPosition p) { createAdView(AdFormat::Banner, id, p); }
    void createMRec(const std::string& id, AdViewPosition p) { createAdView(AdFormat::MRec, id, p); }

    EventList<const MaxSdkConfiguration&> sdkInitialized;
    AdFormatEvents& events(AdFormat format) { return events_[static_cast<size_t>(format)]; }
    AdFormatEvents& interstitialEvents() { return events(AdFormat::Interstitial); }
    AdFormatEvents& rewardedEvents() { return events(AdFormat::Rewarded); }
    AdFormatEvents& appOpenEvents() { return events(AdFormat::AppOpen); }
    AdFormatEvents& bannerEvents() { return events(AdFormat::Banner); }
    AdFormatEvents& mrecEvents() { return events(AdFormat::MRec); }

private:
    AdFormatEvents events_[5];
};

}  // namespace sky
