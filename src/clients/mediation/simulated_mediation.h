#pragma once
// The ad mediation service simulated in-process, on its own thread.
//
// Time is the world's unscaled clock. Every answer (initialisation, a load, a display, a
// close, a reward) is an event due at a simulated time; at the start of each frame
// `deliverDue()` lets the events due by then be delivered, in due order, and by default
// waits until they have been handed on. So an event reaches its handlers (and, through
// the world's dispatcher, the game) before the frame that passes its due time does
// anything else, whichever thread carried it, and a headless run is repeatable. Random
// choices are drawn on the main thread, at the call that causes them, from a generator
// seeded with the world's seed.
//
// Events run on the client's thread unless the settings ask for the main thread; revenue
// events always run on the client's thread. A full-screen ad takes the application's focus
// while it is up (through the world's dispatcher), gives it back when it closes, and then,
// one frame later, reports hidden: the game hears of the focus before the hidden event. A
// rewarded ad closed before its end earns no reward. Every ad on screen is a screen
// overlay: ad views at their position and size while shown and loaded, full-screen ads
// with their countdown and a Close button.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clients/delivery_queue.h"
#include "clients/mediation/mediation_client.h"
#include "clients/mediation/mediation_profile.h"

namespace sky {

class World;

class SimulatedMediation final : public MediationClient {
public:
    // Built on the main thread. Must be destroyed before `world`, whose clock, dispatcher
    // and application it uses.
    explicit SimulatedMediation(World& world, MediationSettings settings = {});
    ~SimulatedMediation() override;
    SimulatedMediation(const SimulatedMediation&) = delete;
    SimulatedMediation& operator=(const SimulatedMediation&) = delete;

    void setSdkKey(const std::string& sdkKey) override;
    void setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& identifiers) override;
    void initializeSdk() override;
    bool isInitialized() const override;
    void loadAd(AdFormat format, const std::string& adUnitId) override;
    bool isAdReady(AdFormat format, const std::string& adUnitId) const override;
    void showAd(AdFormat format, const std::string& adUnitId) override;
    void createAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) override;
    void setAdViewExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;
    void showAdView(const std::string& adUnitId) override;
    void hideAdView(const std::string& adUnitId) override;
    void destroyAdView(const std::string& adUnitId) override;

    // The clock. Call once per frame from the main thread, after the world's time has
    // advanced and before its dispatcher runs (the world's platform events are the place).
    void deliverDue();
    void deliverUntil(double unscaledTime);
    // Waits until the client's thread has delivered every event that the clock allows
    // (free-running delivery does not wait by itself).
    void waitUntilDelivered();

    // What the user does to the full-screen ad on screen: close it, click it.
    void closeAd();
    void clickAd();
    void clickAdView(const std::string& adUnitId);
    // The answers of the next loads of `format` (0 fills; otherwise a load failure code),
    // after those still left from the profile.
    void scriptLoads(AdFormat format, const std::vector<int>& codes);

    struct LoadRequest {
        AdFormat format;
        std::string adUnitId;
        double time;
    };
    struct Delivery {
        double time;        // when it was due
        std::string event;  // e.g. "INTER loaded", "REWARDED load failed 204", "SDK initialised"
        std::string adUnitId;
        bool onClientThread;
    };
    struct AdViewState {
        AdFormat format;
        AdViewPosition position;
        bool visible = false;
        bool loaded = false;
        std::map<std::string, std::string> extras;
    };
    std::vector<LoadRequest> loadRequests() const;
    // Every call made to the client, in order: "load INTER id", "show REWARDED id",
    // "create MREC id", "extra id adaptive_banner=false", "showView id", "hideView id", ...
    std::vector<std::string> calls() const;
    std::vector<Delivery> deliveries() const;
    std::optional<AdViewState> adView(const std::string& adUnitId) const;
    bool fullScreenAdShowing() const;
    std::string sdkKey() const;
    std::vector<std::string> testDevices() const;
    const MediationSettings& settings() const { return settings_; }
    std::thread::id clientThread() const { return queue_.clientThread(); }

private:
    using Lane = DeliveryQueue::Lane;
    struct Answer {
        int code;
        double latency;
        MaxAdInfo ad;
    };
    struct Unit {
        AdFormat format{};
        bool loading = false;
        bool ready = false;
        MaxAdInfo ad;
        uint64_t generation = 0;
    };
    struct Showing {
        bool up = false;
        bool displayed = false;
        bool closing = false;
        uint64_t id = 0;
        AdFormat format{};
        std::string adUnitId;
        MaxAdInfo ad;
        double displayedAt = 0.0;
    };
    struct View {
        AdViewState state;
        bool loading = false;
        bool revenuePaid = false;
        MaxAdInfo ad;
        uint64_t generation = 0;
        int overlayId = 0;
    };

    // Under the lock. `nextPump` holds the event back until the next delivery round even
    // when it is already due: calls made during a frame are answered in a later one.
    void schedule(double due, bool nextPump, Lane lane, std::function<void(double)> run);
    Lane eventLane() const { return settings_.eventsOnMainThread ? Lane::Main : Lane::Client; }
    void record(double due, std::string event, const std::string& adUnitId);
    void note(std::string call);  // under the lock
    // Main thread, under the lock: the outcome of a load asked for now.
    Answer draw(AdFormat format, const std::string& adUnitId);
    double unit01();
    void scheduleFailure(double due, AdFormat format, const std::string& adUnitId, int code, std::string message);
    void scheduleDisplayFailure(double due, AdFormat format, const std::string& adUnitId, int code,
                                std::string message);
    void scheduleRevenue(double due, bool nextPump, AdFormat format, const std::string& adUnitId, const MaxAdInfo& ad);

    // Run on a delivery lane, without the lock.
    void finishLoad(AdFormat format, const std::string& adUnitId, const Answer& answer, uint64_t generation, double due);
    void finishViewLoad(const std::string& adUnitId, const Answer& answer, uint64_t generation, double due);
    void display(uint64_t showId, double due);
    void close(uint64_t showId, double due);
    void setFocusLater(bool focused);
    void refreshOverlays();  // main thread: the ads on screen as overlays

    World& world_;
    const MediationSettings settings_;
    const std::thread::id mainThread_;
    std::mt19937_64 random_;              // main thread only
    std::array<std::vector<int>, 5> script_;  // main thread only; by AdFormat
    // The focus a full-screen ad asks for (0 lost, 1 back, -1 nothing new), set on
    // any thread and applied on the main thread with the overlays, before the frame runs.
    std::atomic<int> focusWanted_{-1};
    std::set<int> overlaysUp_;                // main thread only

    mutable std::mutex mutex_;  // guards everything below but the queue, which has its own lock
    std::string sdkKey_;
    std::vector<std::string> testDevices_;
    bool initialized_ = false;
    std::map<std::string, Unit> units_;
    std::map<std::string, View> views_;
    Showing showing_;
    uint64_t showSeq_ = 0;
    int nextOverlay_ = 1;
    std::vector<LoadRequest> loadRequests_;
    std::vector<std::string> calls_;
    std::vector<Delivery> deliveries_;

    DeliveryQueue queue_;  // last: its thread starts once everything above exists
};

}  // namespace sky
