#pragma once
// How a simulated ad client answers: every answer (a start-up, a load, a display, a close,
// a reward) is an event due at a simulated time on the world's unscaled clock, run either
// on the client's own thread or on the main thread.
//
// At the start of each frame the owner calls `deliverUntil(now)`: the events due by then
// are run one at a time in due order, those of the client's lane on its thread while the
// main thread waits, so an event reaches its handlers (and, through the world's
// dispatcher, the game) before the frame that passes its due time does anything else, and
// a headless run is repeatable whatever thread carried an event. Free-running delivery
// (`waitForDelivery` off) lets the client's thread run events as soon as the clock passes
// them, while the frame runs: not repeatable, but it exercises the hand-off for real.
//
// The queue has its own lock; the events run without it, so they may take the owner's lock
// and schedule more events. Shared by both simulated ad clients.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sky {

// A browser build without threads has no client thread: the main thread delivers the
// client's events too, at the same moments and in the same due order.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kClientThreads = false;
#else
inline constexpr bool kClientThreads = true;
#endif

class DeliveryQueue {
public:
    enum class Lane { Main, Client };

    explicit DeliveryQueue(bool waitForDelivery);
    ~DeliveryQueue();  // stops the client's thread; see stop()
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    // Any thread. `nextRound` holds the event back until the next delivery round even when
    // it is already due: calls made during a frame are answered in a later one.
    void schedule(double due, bool nextRound, Lane lane, std::function<void(double due)> run);
    // Main thread: delivers what is due by `clock` (never moving the clock back).
    void deliverUntil(double clock);
    // Waits until the client's thread has run every event the clock allows (free-running
    // delivery does not wait by itself).
    void waitUntilDelivered();
    // Joins the client's thread; events not yet run are dropped. The owner calls it first
    // in its destructor, so that no event runs while the owner's members go.
    void stop();

    std::thread::id clientThread() const { return thread_.get_id(); }
    std::thread::id mainThread() const { return mainThread_; }
    bool onClientThread() const { return std::this_thread::get_id() != mainThread_; }

private:
    struct Item {
        double due;
        uint64_t seq;
        uint64_t notBeforeRound;
        Lane lane;
        std::function<void(double)> run;
    };
    long nextEligible(std::optional<Lane> lane) const;  // under the lock
    long firstDueOf(Lane lane) const;                   // under the lock, ignoring the other lane
    Item take(long index);
    void workerLoop();

    const bool waitForDelivery_;
    const std::thread::id mainThread_;
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::vector<Item> items_;  // by (due, seq)
    uint64_t seq_ = 0;
    uint64_t round_ = 0;
    double clock_ = -1.0;
    bool grant_ = false;  // the worker may deliver (waiting rounds)
    bool workerBusy_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace sky
