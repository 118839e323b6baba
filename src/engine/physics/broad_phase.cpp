/*
 * Keeps the box lists that findPairs sweeps. Inserting, removing or updating a box only records
 * the change: dynamic end points are put in order by sortEndPoints, and statics by rebuildStatics
 * once staticsDirty_ is set. The rebuild may choose another axis_, on which the end points depend
 * too, so it has to run before the sort.
 */
#include "engine/physics/broad_phase.h"

#include <cmath>
#include <limits>

namespace sky::physics {
namespace {

// Orders by value; at equal values a start comes first so that touching boxes pair.
template <class EndPoint>
bool before(const EndPoint& a, const EndPoint& b) {
    // If box A ends at 3.0 and box B starts at 3.0, B's start sorts first and finds A still open.
    return a.value < b.value || (a.value == b.value && !a.isEnd() && b.isEnd());
}

bool finite(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

// The axis along which the centres of `ids` vary the most; `current` when there are none.
int spreadAxis(const std::vector<Aabb>& boxes, const std::vector<uint32_t>& ids, int current) {
    if (ids.empty()) return current;
    glm::dvec3 sum(0.0), sumSquares(0.0);
    for (uint32_t id : ids) {
        glm::dvec3 c = 0.5 * (glm::dvec3(boxes[id].min) + glm::dvec3(boxes[id].max));
        sum += c;
        sumSquares += c * c;
    }
    // Mean of the squares minus square of the mean, for each axis; centres at 0 and 10 give 50 -
    // 25 = 25. Double limits the rounding when both terms are large and close together.
    glm::dvec3 variance = sumSquares / double(ids.size()) - (sum / double(ids.size())) * (sum / double(ids.size()));
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (variance[k] > variance[axis]) axis = k;
    }
    return axis;
}

// The smallest power of two that is not below count: 5 gives 8, and 0 gives 1, so the tree has a
// root even without statics.
size_t leavesFor(size_t count) {
    size_t leaves = 1;
    while (leaves < count) leaves *= 2;
    return leaves;
}

}  // namespace

void BroadPhase::reserve(size_t ids) {
    boxes_.reserve(ids);
    entries_.reserve(ids);
    endPoints_.reserve(2 * ids);
    active_.reserve(ids);
    statics_.reserve(ids);
    sortedStatics_.reserve(ids);
    sortedMins_.reserve(ids);
    maxTree_.reserve(2 * leavesFor(ids));
}

void BroadPhase::insert(uint32_t id, const Aabb& box, bool dynamic) {
    if (id >= entries_.size()) {
        entries_.resize(id + 1);
        boxes_.resize(id + 1);
    }
    // Inserting an id again replaces its box; without this its old end points or its old place in
    // statics_ would stay behind.
    if (entries_[id].inserted) remove(id);
    entries_[id] = {true, dynamic, kNotActive};
    boxes_[id] = box;
    if (dynamic) {
        // Appended unsorted; the next sort moves them into place.
        endPoints_.push_back({box.min[axis_], id << 1});
        // The low bit marks the maximum: id 5 is stored as 10 for its start and 11 for its end.
        endPoints_.push_back({box.max[axis_], (id << 1) | 1u});
        active_.reserve(endPoints_.size() / 2);  // the sweep must never grow it
    } else {
        entries_[id].staticSlot = static_cast<uint32_t>(statics_.size());
        statics_.push_back(id);
        staticsDirty_ = true;
        sortedStatics_.reserve(statics_.size());
        sortedMins_.reserve(statics_.size());
        maxTree_.reserve(2 * leavesFor(statics_.size()));
    }
}

void BroadPhase::remove(uint32_t id) {
    if (!contains(id)) return;
    Entry& entry = entries_[id];
    entry.inserted = false;
    if (entry.dynamic) {
        // Erasing keeps the order of the other end points, so the next insertion sort still meets
        // a nearly sorted array.
        std::erase_if(endPoints_, [id](const EndPoint& e) { return e.id() == id; });
    } else {
        const uint32_t slot = entry.staticSlot;
        // The last static fills the gap and learns its new slot. If id is itself the last, it is
        // written over itself, so its slot may be reset only after these lines.
        statics_[slot] = statics_.back();
        entries_[statics_[slot]].staticSlot = slot;
        statics_.pop_back();
        entry.staticSlot = kNotActive;
        staticsDirty_ = true;
    }
}

void BroadPhase::update(uint32_t id, const Aabb& box) {
    // The id must have been inserted before. A dynamic box needs no flag, since its end points are
    // read afresh at each sort.
    boxes_[id] = box;
    if (!entries_[id].dynamic) staticsDirty_ = true;
}

void BroadPhase::sortEndPoints() {
    for (EndPoint& e : endPoints_) {
        const Aabb& box = boxes_[e.id()];
        e.value = e.isEnd() ? box.max[axis_] : box.min[axis_];
    }
    for (size_t i = 1; i < endPoints_.size(); ++i) {
        EndPoint moving = endPoints_[i];
        size_t j = i;
        for (; j > 0 && before(moving, endPoints_[j - 1]); --j) endPoints_[j] = endPoints_[j - 1];
        endPoints_[j] = moving;
    }
}

void BroadPhase::rebuildStatics() {
    staticsDirty_ = false;
    sortedStatics_.clear();
    for (uint32_t id : statics_) {
        if (finite(boxes_[id])) sortedStatics_.push_back(id);  // NaN would break the ordering
    }
    axis_ = spreadAxis(boxes_, sortedStatics_, axis_);
    int axis = axis_;
    std::sort(sortedStatics_.begin(), sortedStatics_.end(), [this, axis](uint32_t a, uint32_t b) {
        float ma = boxes_[a].min[axis], mb = boxes_[b].min[axis];
        return ma < mb || (ma == mb && a < b);
    });
    sortedMins_.clear();
    for (uint32_t id : sortedStatics_) sortedMins_.push_back(boxes_[id].min[axis]);
    leafCount_ = leavesFor(sortedStatics_.size());
    // Leaves beyond the last static keep minus infinity and so never raise the maximum of a
    // parent.
    maxTree_.assign(2 * leafCount_, -std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < sortedStatics_.size(); ++i) maxTree_[leafCount_ + i] = boxes_[sortedStatics_[i]].max[axis];
    // Runs from the last inner node down to the root, so children are ready before their parent.
    // Maxima 4, 9, 2 fill leaves 4 to 6; node 2 becomes 9, node 3 becomes 2 and the root 9.
    for (size_t i = leafCount_ - 1; i >= 1; --i) maxTree_[i] = std::max(maxTree_[2 * i], maxTree_[2 * i + 1]);
}

}  // namespace sky::physics
