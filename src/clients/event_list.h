#pragma once
// A process-wide list of event handlers, as the ad clients offer them per format.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sky {

// A process-wide list of handlers. Adding, removing and raising may happen on any thread;
// a raise calls the handlers present when it began, outside the list's lock, so a handler
// may add or remove handlers.
template <class... Args>
class EventList {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token add(Handler handler) {
        std::lock_guard lock(mutex_);
        const Token token = ++lastToken_;
        handlers_.push_back({token, std::make_shared<Handler>(std::move(handler))});
        return token;
    }
    void remove(Token token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [token](const Entry& e) { return e.token == token; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    void raise(Args... args) const {
        std::vector<std::shared_ptr<Handler>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot.reserve(handlers_.size());
            for (const Entry& e : handlers_) snapshot.push_back(e.handler);
        }
        for (const auto& h : snapshot) (*h)(args...);
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> handlers_;
    Token lastToken_ = 0;
};

}  // namespace sky
