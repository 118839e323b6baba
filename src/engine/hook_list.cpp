/*
 * Links components through nodes they carry themselves, so joining and leaving allocate nothing;
 * rising stamps let a pass recognize later arrivals.
 */
#include "engine/hook_list.h"

namespace sky {

void HookList::link(Component& c) {
    detail::HookLink& l = at(c);
    if (l.linked) return;
    if ((c.lacksHooks_ | (c.type_ ? c.type_->lacksHooks : 0)) & bit()) return;
    l.linked = true;
    l.stamp = nextStamp_++;
    l.prev = tail_;
    l.next = nullptr;
    if (tail_) at(*tail_).next = &c;
    else head_ = &c;
    tail_ = &c;
    ++size_;
}

void HookList::unlink(Component& c) {
    detail::HookLink& l = at(c);
    if (!l.linked) return;
    // A running pass continues from cursor_, so it must step past the leaving member.
    if (cursor_ == &c) cursor_ = l.next;
    if (l.prev) at(*l.prev).next = l.next;
    else head_ = l.next;
    if (l.next) at(*l.next).prev = l.prev;
    else tail_ = l.prev;
    l = {};
    --size_;
}

}  // namespace sky
