#pragma once
// What both ad managers do with their client's events: each handler they add to an event
// list only hands its work to the main thread and returns, so statuses, flags, delayed
// calls, the store and the log are touched on the main thread alone. The work runs only
// while the manager is alive.
//
// `handOff` makes such a handler; `AdSubscriptions` keeps the handlers a manager added to
// lists that outlive it (a client's process-wide lists) so that it can take them out again.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "clients/event_list.h"
#include "engine/handle.h"

namespace sky {

// How work reaches the main thread: the world's dispatcher, or a client's own.
using MainThreadPost = std::function<void(std::function<void()>)>;

// A handler for an event list of `Args` that posts `(owner->*work)(args...)`. Made on the
// main thread; the handler itself may run on any thread (it reads no handle there).
template <class Owner, class... Args>
std::function<void(Args...)> handOff(Owner* owner, void (Owner::*work)(Args...), MainThreadPost post) {
    const Ref<Owner> self(owner);
    return [self, work, post = std::move(post)](Args... args) {
        post([self, work, values = std::make_tuple(std::decay_t<Args>(args)...)] {
            if (Owner* o = self.get()) std::apply([&](const auto&... v) { (o->*work)(v...); }, values);
        });
    };
}

class AdSubscriptions {
public:
    template <class Owner, class... Args>
    void listen(EventList<Args...>& list, Owner* owner, void (Owner::*work)(Args...), MainThreadPost post) {
        const auto token = list.add(handOff(owner, work, std::move(post)));
        remove_.push_back([&list, token] { list.remove(token); });
    }
    // Takes every handler out of its list.
    void removeAll() {
        for (auto& r : remove_) r();
        remove_.clear();
    }
    // Forgets the handlers without touching their lists (their owner is gone).
    void forget() { remove_.clear(); }
    bool empty() const { return remove_.empty(); }

private:
    std::vector<std::function<void()>> remove_;
};

}  // namespace sky
