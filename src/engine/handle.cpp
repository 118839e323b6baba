#include "engine/handle.h"

namespace sky {

HandleTable& HandleTable::instance() {
    static HandleTable table;
    return table;
}

HandleTable::Handle HandleTable::acquire(void* object) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
        // Room for every slot on the free list, so releasing one (a destroy in flight) never
        // allocates.
        if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
    }
    slots_[slot].object = object;
    return {slot, slots_[slot].generation};
}

void HandleTable::release(Handle h) {
    if (h.generation == 0 || h.slot >= slots_.size()) return;
    Slot& s = slots_[h.slot];
    if (s.generation != h.generation) return;
    s.object = nullptr;
    // Wrapping skips 0, which marks an empty handle.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.slot);
}

}  // namespace sky
