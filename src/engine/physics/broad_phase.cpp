#include "engine/physics/broad_phase.h"

#include <algorithm>

namespace sky::physics {
namespace {

// Orders by value; at equal values a start comes first so that touching boxes pair.
template <class EndPoint>
bool before(const EndPoint& a, const EndPoint& b) {
    return a.value < b.value || (a.value == b.value && !a.isEnd() && b.isEnd());
}

}  // namespace

void BroadPhase::reserve(size_t ids) {
    boxes_.reserve(ids);
    entries_.reserve(ids);
    endPoints_.reserve(2 * ids);
    activeStatic_.reserve(ids);
    activeDynamic_.reserve(ids);
}

void BroadPhase::insert(uint32_t id, const Aabb& box, bool dynamic) {
    if (id >= entries_.size()) {
        entries_.resize(id + 1);
        boxes_.resize(id + 1);
    }
    if (entries_[id].inserted) remove(id);
    entries_[id] = {true, dynamic, kNotActive};
    boxes_[id] = box;
    // Appended unsorted; the next sort moves them into place.
    endPoints_.push_back({box.min.x, id << 1});
    endPoints_.push_back({box.max.x, (id << 1) | 1u});
    // The sweep must never grow these.
    activeStatic_.reserve(entries_.size());
    activeDynamic_.reserve(entries_.size());
}

void BroadPhase::remove(uint32_t id) {
    if (!contains(id)) return;
    entries_[id].inserted = false;
    std::erase_if(endPoints_, [id](const EndPoint& e) { return e.id() == id; });
}

void BroadPhase::sortEndPoints() {
    for (EndPoint& e : endPoints_) {
        const Aabb& box = boxes_[e.id()];
        e.value = e.isEnd() ? box.max.x : box.min.x;
    }
    for (size_t i = 1; i < endPoints_.size(); ++i) {
        EndPoint moving = endPoints_[i];
        size_t j = i;
        for (; j > 0 && before(moving, endPoints_[j - 1]); --j) endPoints_[j] = endPoints_[j - 1];
        endPoints_[j] = moving;
    }
}

void BroadPhase::activate(uint32_t id) {
    Entry& entry = entries_[id];
    std::vector<uint32_t>& list = entry.dynamic ? activeDynamic_ : activeStatic_;
    entry.activeSlot = static_cast<uint32_t>(list.size());
    list.push_back(id);
}

void BroadPhase::deactivate(uint32_t id) {
    Entry& entry = entries_[id];
    if (entry.activeSlot == kNotActive) return;  // end before start: a box with NaN bounds
    std::vector<uint32_t>& list = entry.dynamic ? activeDynamic_ : activeStatic_;
    uint32_t moved = list.back();
    list[entry.activeSlot] = moved;
    entries_[moved].activeSlot = entry.activeSlot;
    list.pop_back();
    entry.activeSlot = kNotActive;
}

}  // namespace sky::physics
