#pragma once
// The ad network simulated in-process, on its own thread.
//
// Time is the world's unscaled clock. Every answer (the start, a load, a display, a close,
// a reward) is an event due at a simulated time, delivered as the mediation client's are
// (clients/delivery_queue.h): before each frame `deliverDue()` lets the events due by then
// run, in due order, on the client's thread unless the settings ask for the main thread,
// so a headless run is repeatable. Random choices are drawn on the main thread, at the call
// that causes them, from a generator seeded with the world's seed.
//
// Loads before the start has completed fail; loads of a malformed ad unit fail as invalid
// requests; without a network they fail with a network error; test units always fill.
// Interstitials and rewarded ads are single use. An app-open ad fails to show once it is
// older than its expiry (4 hours of the world's clock by default). A full-screen ad takes
// the application's focus while it is up and gives it back when it closes; a rewarded ad
// earns its reward only when watched to its end. Every ad on screen is a screen overlay:
// banners and medium rectangles at their position and size while shown and loaded,
// full-screen ads with their countdown and a Close button.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clients/ad_network/ad_network_client.h"
#include "clients/ad_network/ad_network_profile.h"
#include "clients/delivery_queue.h"

namespace sky {

class World;

class SimulatedAdNetwork final : public AdNetworkClient {
public:
    // Built on the main thread. Must be destroyed before `world`, whose clock, dispatcher
    // and application it uses. Ads it made stay safe to call (they do nothing) after it.
    explicit SimulatedAdNetwork(World& world, AdNetworkSettings settings = {});
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    void LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                       AppOpenLoadCallback callback) override;
    void runOnMainThread(std::function<void()> work) override;

    // The clock: once per frame from the main thread, after the world's time has advanced
    // and before its dispatcher runs. Also brings the overlays up to date.
    void deliverDue();
    void deliverUntil(double unscaledTime);
    void waitUntilDelivered();

    // What the user does: close the full-screen ad on screen, tap a shown banner view.
    void closeAd();
    void clickBanner(const std::string& adUnitId);
    // Scripting: the answers of the next loads of `format`, after those left from the
    // profile; a call that throws from now on (or no longer).
    void scriptLoads(AdNetworkFormat format, const std::vector<LoadAnswer>& answers);
    void setThrows(const std::string& call, bool throws);

    struct ViewState {
        std::string adUnitId;
        AdNetworkFormat format;  // Banner or MRec, by size
        AdPosition position;
        bool visible = false;
        bool loaded = false;
        int overlayId = 0;
    };
    struct Delivery {
        double time;
        std::string event;  // e.g. "started", "banner loaded", "rewarded load failed 3", "app_open closed"
        std::string adUnitId;
        bool onClientThread;
    };
    // Live (not destroyed) banner views, in creation order.
    std::vector<ViewState> views() const;
    // Every call made, in order: "initialize", "banner.create UNIT", "banner.load UNIT",
    // "interstitial.show UNIT", "appOpen.load UNIT", ...
    std::vector<std::string> calls() const;
    std::vector<Delivery> deliveries() const;
    bool started() const;
    bool fullScreenAdShowing() const;
    const AdNetworkSettings& settings() const { return settings_; }
    std::thread::id clientThread() const { return queue_.clientThread(); }

private:
    struct Banner;
    template <class Ad, class Self>
    struct SingleUseAd;
    struct Interstitial;
    struct Rewarded;
    struct AppOpen;
    friend struct Banner;
    template <class Ad, class Self>
    friend struct SingleUseAd;
    friend struct Interstitial;
    friend struct Rewarded;
    friend struct AppOpen;
    using Lane = DeliveryQueue::Lane;

    struct Answer {
        LoadAnswer answer = LoadAnswer::Fill;
        double latency = 0.0;
        std::optional<AdError> error() const;
    };
    struct SingleUseState {
        std::string adUnitId;
        bool loaded = false;
        bool used = false;
        uint64_t generation = 0;
    };
    // Main thread: a load of an interstitial or rewarded ad; `answer` raises its events.
    void loadSingleUse(AdNetworkFormat format, const char* call, SingleUseState& state, std::shared_ptr<void> keep,
                       std::function<void(const std::optional<AdError>&)> answer);
    struct Showing {
        bool up = false;
        bool displayed = false;
        bool closing = false;
        uint64_t id = 0;
        AdNetworkFormat format{};
        std::string adUnitId;
        double displayedAt = 0.0;
        double length = 0.0;
        std::function<void()> opened;             // raises the ad's opening events
        std::function<void(bool watched)> closed;  // raises its reward (if watched) and closed events
    };

    Lane lane() const { return settings_.eventsOnMainThread ? Lane::Main : Lane::Client; }
    double now() const;
    void maybeThrow(const std::string& call);        // main thread, before the lock
    void note(std::string call);                     // under the lock
    void record(double due, std::string event, const std::string& adUnitId);  // under the lock
    Answer draw(AdNetworkFormat format, const std::string& adUnitId);          // under the lock
    double unit01();
    // Under the lock: puts a full-screen ad up; false (nothing scheduled) when one is up.
    bool showFullScreen(AdNetworkFormat format, const std::string& adUnitId, std::function<void()> opened,
                        std::function<void(bool)> closed);
    void display(uint64_t showId, double due);
    void close(uint64_t showId, double due);
    void setFocusLater(bool focused);
    void refreshOverlays();  // main thread

    World& world_;
    const AdNetworkSettings settings_;
    const std::thread::id mainThread_;
    std::mt19937_64 random_;                                       // main thread only
    std::array<std::vector<LoadAnswer>, kAdNetworkFormats> script_;  // main thread only
    std::set<std::string> throws_;                                 // main thread only
    // The focus a full-screen ad asks for (0 lost, 1 back, -1 nothing new), set on
    // any thread and applied on the main thread with the overlays, before the frame runs.
    std::atomic<int> focusWanted_{-1};
    std::set<int> overlaysUp_;                                     // main thread only
    std::shared_ptr<std::atomic<bool>> alive_;  // read by the ads this client made

    mutable std::mutex mutex_;  // guards everything below but the queue, which has its own lock
    bool starting_ = false;
    bool started_ = false;
    std::vector<std::shared_ptr<Banner>> banners_;
    int nextOverlay_ = 1;
    Showing showing_;
    uint64_t showSeq_ = 0;
    std::vector<std::string> calls_;
    std::vector<Delivery> deliveries_;

    DeliveryQueue queue_;  // last: its thread starts once everything above exists
};

}  // namespace sky
