#pragma once
// Sort and sweep along x. The end points of all boxes stay in one array that is re-sorted by
// insertion each step: between steps only moving boxes shift, so the array is nearly sorted
// and the sort is close to linear. Boxes are static or dynamic; the sweep keeps one active
// list of each so that two static boxes are never even compared.
#include "engine/physics/shapes.h"

#include <cstdint>
#include <vector>

namespace sky::physics {

class BroadPhase {
public:
    // Ids are small integers chosen by the caller (the world uses collider slots).
    void reserve(size_t ids);
    void insert(uint32_t id, const Aabb& box, bool dynamic);
    void remove(uint32_t id);  // O(boxes): only between steps
    void update(uint32_t id, const Aabb& box) { boxes_[id] = box; }
    bool contains(uint32_t id) const { return id < entries_.size() && entries_[id].inserted; }
    size_t size() const { return endPoints_.size() / 2; }

    // Calls onPair(a, b) once for every pair of overlapping boxes of which at least one is
    // dynamic, in an order fixed by the boxes and the calls so far.
    template <class OnPair>
    void findPairs(OnPair&& onPair);

private:
    struct EndPoint {
        float value;
        uint32_t idAndEnd;  // id << 1 | 1 for the maximum
        uint32_t id() const { return idAndEnd >> 1; }
        bool isEnd() const { return idAndEnd & 1u; }
    };
    struct Entry {
        bool inserted = false;
        bool dynamic = false;
        uint32_t activeSlot = kNotActive;
    };
    static constexpr uint32_t kNotActive = 0xFFFFFFFFu;

    void sortEndPoints();
    void activate(uint32_t id);
    void deactivate(uint32_t id);

    std::vector<Aabb> boxes_;
    std::vector<Entry> entries_;
    std::vector<EndPoint> endPoints_;
    std::vector<uint32_t> activeStatic_;
    std::vector<uint32_t> activeDynamic_;
};

template <class OnPair>
void BroadPhase::findPairs(OnPair&& onPair) {
    sortEndPoints();
    for (const EndPoint& e : endPoints_) {
        uint32_t id = e.id();
        if (e.isEnd()) {
            deactivate(id);
            continue;
        }
        const Aabb& box = boxes_[id];
        auto test = [&](uint32_t other) {
            const Aabb& o = boxes_[other];
            if (box.min.y <= o.max.y && o.min.y <= box.max.y && box.min.z <= o.max.z && o.min.z <= box.max.z) {
                onPair(other, id);
            }
        };
        for (uint32_t other : activeDynamic_) test(other);
        if (entries_[id].dynamic) {
            for (uint32_t other : activeStatic_) test(other);
        }
        activate(id);
    }
    // Only non-finite boxes can leave anything active; start the next sweep clean.
    for (uint32_t id : activeDynamic_) entries_[id].activeSlot = kNotActive;
    for (uint32_t id : activeStatic_) entries_[id].activeSlot = kNotActive;
    activeDynamic_.clear();
    activeStatic_.clear();
}

}  // namespace sky::physics
