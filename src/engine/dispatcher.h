#pragma once
#include <functional>
#include <mutex>
#include <vector>

namespace sky {

// Work handed over from other threads, run on the main thread at the start of a frame.
class MainThreadDispatcher {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // Runs what was posted before this call; work posted meanwhile waits for the next.
    void drain() {
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            running_.swap(queue_);
        }
        for (auto& w : running_) w();
        running_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

}  // namespace sky
