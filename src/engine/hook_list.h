#pragma once
// The components a frame calls for one hook: live, started (the focus hook: live) and
// having the hook. A component goes in and out in O(1) when it becomes live or stops; a
// frame walks only these.
#include <cstdint>

#include "engine/component.h"

namespace sky {

class HookList {
public:
    explicit HookList(Hook hook) : hook_(hook) {}
    HookList(const HookList&) = delete;
    HookList& operator=(const HookList&) = delete;

    // Appends, unless it is in already or its type has been seen not to have the hook.
    void link(Component& c);
    void unlink(Component& c);
    size_t size() const { return size_; }

    // Calls `call(component)` for each member linked before this pass began, in the order
    // they went in. Members may come and go from inside the calls: one that leaves before
    // its turn is skipped, one that comes in waits for the next pass.
    template <class Call>
    void forEach(Call&& call) {
        const uint64_t limit = nextStamp_;
        Component* saved = cursor_;
        for (Component* c = head_; c && at(*c).stamp < limit; c = cursor_) {
            cursor_ = at(*c).next;
            call(*c);
            // The base class's empty hook ran: nothing of this kind needs the call.
            if (c->lacksHooks_ & bit()) {
                if (c->type_) c->type_->lacksHooks |= bit();
                unlink(*c);
            }
        }
        cursor_ = saved;
    }

private:
    uint8_t bit() const { return static_cast<uint8_t>(1u << static_cast<unsigned>(hook_)); }
    detail::HookLink& at(Component& c) const { return c.hookLinks_[static_cast<size_t>(hook_)]; }

    Hook hook_;
    Component* head_ = nullptr;
    Component* tail_ = nullptr;
    Component* cursor_ = nullptr;  // the next member of the pass under way
    uint64_t nextStamp_ = 1;
    size_t size_ = 0;
};

}  // namespace sky
