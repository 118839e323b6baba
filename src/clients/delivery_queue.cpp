/*
 * Holds timed events in a list sorted by due time and runs them on the main thread or on a worker,
 * with one mutex and one condition variable between the two. Events enter through schedule;
 * deliverUntil moves the clock, opens a round and sets delivery going. An event is taken out under
 * the lock and run without it, so it may schedule more. In waiting mode the main thread grants the
 * worker its turn and sleeps until that turn is over; free-running, each thread takes its own
 * lane.
 */
#include "clients/delivery_queue.h"

#include <algorithm>
#include <cassert>

namespace sky {

DeliveryQueue::DeliveryQueue(bool waitForDelivery)
    : waitForDelivery_(waitForDelivery), mainThread_(std::this_thread::get_id()) {
    if (kClientThreads) thread_ = std::thread([this] { workerLoop(); });
}

DeliveryQueue::~DeliveryQueue() { stop(); }

// After this, schedule drops what it is given. A second call finds no joinable thread and just
// clears the list again.
void DeliveryQueue::stop() {
    {
        // Released before the join, because the worker needs this lock to see stop_ and leave its
        // loop.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    items_.clear();
}

void DeliveryQueue::schedule(double due, bool nextRound, Lane lane, std::function<void(double)> run) {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    // An event scheduled during round 7 with nextRound set carries 8, so searches pass over it
    // until deliverUntil has raised round_ to 8.
    Item item{due, seq_++, round_ + (nextRound ? 1 : 0), lane, std::move(run)};
    auto at = std::upper_bound(items_.begin(), items_.end(), item, [](const Item& a, const Item& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    items_.insert(at, std::move(item));
}

long DeliveryQueue::nextEligible(std::optional<Lane> lane) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (it.due > clock_) break;
        // Held back, but it does not block later items that are already eligible.
        if (it.notBeforeRound > round_) continue;
        if (lane && it.lane != *lane) return -1;  // an earlier event of the other lane goes first
        return static_cast<long>(i);
    }
    return -1;
}

long DeliveryQueue::firstDueOf(Lane lane) const {
    for (size_t i = 0; i < items_.size() && items_[i].due <= clock_; ++i)
        if (items_[i].notBeforeRound <= round_ && items_[i].lane == lane) return static_cast<long>(i);
    return -1;
}

DeliveryQueue::Item DeliveryQueue::take(long index) {
    Item item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

void DeliveryQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        long index = -1;
        wake_.wait(lock, [&] {
            if (stop_) return true;
            // Free-running: the client's own events, in their order, as soon as they are due.
            index = !waitForDelivery_ ? firstDueOf(Lane::Client) : grant_ ? nextEligible(Lane::Client) : -1;
            return index >= 0;
        });
        if (stop_) return;
        Item item = take(index);
        // A taken event is no longer in items_ but has not finished either; without this flag a
        // waiting thread would take the empty list for completion.
        workerBusy_ = true;
        lock.unlock();
        item.run(item.due);
        lock.lock();
        workerBusy_ = false;
        wake_.notify_all();
    }
}

void DeliveryQueue::deliverUntil(double clock) {
    assert(std::this_thread::get_id() == mainThread_);
    std::unique_lock lock(mutex_);
    clock_ = std::max(clock_, clock);
    ++round_;
    if (!kClientThreads) {
        // Searched afresh after each event, since the event may have inserted others that are due
        // in this same round.
        for (long index = nextEligible(std::nullopt); index >= 0; index = nextEligible(std::nullopt)) {
            Item item = take(index);
            lock.unlock();
            item.run(item.due);
            lock.lock();
        }
        return;
    }
    if (!waitForDelivery_) {
        wake_.notify_all();
        for (;;) {
            const long index = firstDueOf(Lane::Main);
            if (index < 0) return;
            Item item = take(index);
            lock.unlock();
            item.run(item.due);
            lock.lock();
        }
    }
    // One event at a time in due order: main-thread events here, the client's on its
    // thread while this one waits, so the order never depends on scheduling.
    for (;;) {
        wake_.wait(lock, [&] { return !workerBusy_; });
        const long index = nextEligible(std::nullopt);
        if (index < 0) return;
        if (items_[static_cast<size_t>(index)].lane == Lane::Main) {
            Item item = take(index);
            lock.unlock();
            item.run(item.due);
            lock.lock();
            continue;
        }
        grant_ = true;
        wake_.notify_all();
        // One grant covers a run of client events: with client events at 1.0 and 1.2 and a main
        // one at 1.5, the worker runs two before this wakes.
        wake_.wait(lock, [&] { return stop_ || (!workerBusy_ && nextEligible(Lane::Client) < 0); });
        grant_ = false;
        if (stop_) return;
    }
}

void DeliveryQueue::waitUntilDelivered() {
    if (!kClientThreads) return;  // every delivery round already ran the client's events too
    std::unique_lock lock(mutex_);
    if (waitForDelivery_) return;  // every round already waits
    wake_.wait(lock, [&] { return stop_ || (!workerBusy_ && firstDueOf(Lane::Client) < 0); });
}

}  // namespace sky
