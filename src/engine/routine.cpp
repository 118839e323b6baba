/*
 * Works out when a waiting routine is due: a wait records its kind and its wake time or frame,
 * then suspends. An exception that ends a routine goes to stderr.
 */
#include "engine/routine.h"

#include <cstdio>
#include <exception>

namespace sky {

void Routine::promise_type::unhandled_exception() {
    // A routine that throws ends there; the frame goes on.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "routine stopped by an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "routine stopped by an exception\n");
    }
}

coro::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    // After a wait of the same kind wakeAt still holds its due time: due at 2.0 but noticed at
    // 2.03, a 0.5 s wait ends at 2.5, not 2.53. Otherwise it counts from now.
    const double base = resumedFrom == Wait::Scaled ? wakeAt : scheduler->scaledTime();
    wait = Wait::Scaled;
    wakeAt = base + w.seconds;
    return {};
}

coro::suspend_always Routine::promise_type::await_transform(WaitRealtime w) {
    const double base = resumedFrom == Wait::Unscaled ? wakeAt : scheduler->unscaledTime();
    wait = Wait::Unscaled;
    wakeAt = base + w.seconds;
    return {};
}

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = Wait::Frame;
    wakeFrame = scheduler->frameCount() + 1;
    return {};
}

}  // namespace sky
