#pragma once
// Timed routines on C++20 coroutines:
//   Routine blink() { for (;;) { co_await WaitSeconds{0.5f}; toggle(); } }
//   startRoutine(blink());
#include "engine/coroutine_compat.h"
#include <utility>

namespace sky {

class RoutineScheduler;

// Waits this many seconds of scaled game time; with time scale 0 it never ends. A wait that
// follows straight on from another counts from when that one was due, not from the frame
// that noticed it, so a chain of waits keeps its rhythm at any frame rate.
struct WaitSeconds {
    float seconds;
};
// Waits this many seconds of unscaled time.
struct WaitRealtime {
    float seconds;
};
// Resumes in the next frame's routine step.
struct NextFrame {};

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Scaled, Unscaled, Frame };
        Wait wait = Wait::None;
        Wait resumedFrom = Wait::None;  // the wait that has just ended
        double wakeAt = 0.0;  // game time (scaled or unscaled) to resume at
        long long wakeFrame = 0;
        RoutineScheduler* scheduler = nullptr;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        coro::suspend_always await_transform(WaitSeconds w);
        coro::suspend_always await_transform(WaitRealtime w);
        coro::suspend_always await_transform(NextFrame);
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool done() const { return !handle_ || handle_.done(); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What a routine asks of the world while it waits.
class RoutineScheduler {
public:
    virtual ~RoutineScheduler() = default;
    virtual double scaledTime() const = 0;
    virtual double unscaledTime() const = 0;
    virtual long long frameCount() const = 0;
};

}  // namespace sky
