#pragma once
// Finds the pairs of overlapping boxes of which at least one is dynamic; two static boxes are
// never compared.
//
// Both work along one axis: the one on which the static boxes' centres spread the most.
// Dynamic boxes: sort and sweep. Their end points stay in one array that is re-sorted by
// insertion each step; between steps the boxes move little, so it is nearly sorted and the
// sort is close to linear.
// Static boxes: sorted by their minimum once, until one of them changes, with a tree holding
// the largest maximum under each node. A dynamic box finds the statics overlapping it on the
// axis in O(log n) per hit, however wide some statics (a terrain) are.
#include "engine/physics/shapes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sky::physics {

class BroadPhase {
public:
    // Ids are small integers chosen by the caller (the world uses collider slots).
    void reserve(size_t ids);
    void insert(uint32_t id, const Aabb& box, bool dynamic);
    void remove(uint32_t id);  // O(1) for a static box, O(dynamic boxes) for a dynamic one
    void update(uint32_t id, const Aabb& box);
    bool contains(uint32_t id) const { return id < entries_.size() && entries_[id].inserted; }
    size_t size() const { return endPoints_.size() / 2 + statics_.size(); }

    // Calls onPair(a, b) once for every overlapping pair with at least one dynamic box, in an
    // order fixed by the boxes and the calls so far.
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
        uint32_t staticSlot = kNotActive;  // in statics_
    };
    static constexpr uint32_t kNotActive = 0xFFFFFFFFu;

    void sortEndPoints();
    void rebuildStatics();
    template <class OnStatic>
    void forStaticsOverlappingOnAxis(const Aabb& box, OnStatic&& onStatic) const;

    std::vector<Aabb> boxes_;
    std::vector<Entry> entries_;
    int axis_ = 0;

    std::vector<EndPoint> endPoints_;  // of the dynamic boxes
    std::vector<uint32_t> active_;     // dynamic boxes open at the sweep's position

    std::vector<uint32_t> statics_;  // in no particular order
    bool staticsDirty_ = false;
    std::vector<uint32_t> sortedStatics_;  // by (minimum, id); non-finite boxes left out
    std::vector<float> sortedMins_;
    std::vector<float> maxTree_;  // node i covers leaves [.., ..); leaves start at leafCount_
    size_t leafCount_ = 0;
};

template <class OnStatic>
void BroadPhase::forStaticsOverlappingOnAxis(const Aabb& box, OnStatic&& onStatic) const {
    // Statics whose minimum is below the box's maximum form a prefix; the tree skips every
    // part of it whose largest maximum ends before the box begins.
    float lo = box.min[axis_], hi = box.max[axis_];
    size_t prefix =
        static_cast<size_t>(std::upper_bound(sortedMins_.begin(), sortedMins_.end(), hi) - sortedMins_.begin());
    if (prefix == 0) return;
    struct Node {
        size_t index, first, last;  // leaves [first, last)
    };
    Node stack[64];
    int top = 0;
    stack[top++] = {1, 0, leafCount_};
    while (top > 0) {
        Node n = stack[--top];
        if (n.first >= prefix || !(maxTree_[n.index] >= lo)) continue;
        if (n.index >= leafCount_) {
            onStatic(sortedStatics_[n.first]);
            continue;
        }
        size_t middle = (n.first + n.last) / 2;
        stack[top++] = {2 * n.index + 1, middle, n.last};
        stack[top++] = {2 * n.index, n.first, middle};
    }
}

template <class OnPair>
void BroadPhase::findPairs(OnPair&& onPair) {
    if (staticsDirty_) rebuildStatics();
    sortEndPoints();
    for (const EndPoint& e : endPoints_) {
        uint32_t id = e.id();
        Entry& entry = entries_[id];
        if (e.isEnd()) {
            if (entry.activeSlot == kNotActive) continue;  // end before start: NaN bounds
            uint32_t moved = active_.back();
            active_[entry.activeSlot] = moved;
            entries_[moved].activeSlot = entry.activeSlot;
            active_.pop_back();
            entry.activeSlot = kNotActive;
            continue;
        }
        const Aabb& box = boxes_[id];
        for (uint32_t other : active_) {
            if (overlaps(box, boxes_[other])) onPair(other, id);
        }
        forStaticsOverlappingOnAxis(box, [&](uint32_t other) {
            if (overlaps(box, boxes_[other])) onPair(other, id);
        });
        entry.activeSlot = static_cast<uint32_t>(active_.size());
        active_.push_back(id);
    }
    // Only non-finite boxes can leave anything open; start the next sweep clean.
    for (uint32_t id : active_) entries_[id].activeSlot = kNotActive;
    active_.clear();
}

}  // namespace sky::physics
