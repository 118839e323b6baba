/*
 * Turns settings and their indexes into stored keys, and reads, writes and adds to the integers
 * saved under them. A family builds its key from the index on every call, so changing a builder
 * would leave values saved under the old key unread. Adding reads the saved value or its default,
 * saturates the sum, then writes and returns it.
 */
#include "game/state/saved_settings.h"

#include <algorithm>
#include <limits>

#include "engine/store/key_value_store.h"

namespace sky::saved {

namespace {

// 2147483600 plus 500 would be 2147484100, so the result stops at 2147483647.
int32_t saturatingSum(int32_t value, int64_t delta) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    constexpr int64_t reach = int64_t{1} << 33;  // more than the whole range; keeps the sum within int64
    return static_cast<int32_t>(std::clamp(static_cast<int64_t>(value) + std::clamp(delta, -reach, reach), lo, hi));
}

// Mode 0 takes no prefix; mode 3 with "Level" gives "Mode4_Level".
std::string perMode(int mode, const char* name) {
    return mode == 0 ? std::string(name) : "Mode" + std::to_string(mode + 1) + "_" + name;
}

}  // namespace

std::string modeLevelKey(int mode) { return perMode(mode, "Level"); }
std::string modeUnlockKey(int mode) { return perMode(mode, "unlocked"); }
std::string planeFlagKey(int plane) { return "Player" + std::to_string(plane + 1); }

namespace {
// Slot 2016 ends in "_M3_L17". Level indexes must stay below 1000, or they run into the next
// mode's slots.
std::string resultKey(const char* name, int slot) {
    return std::string(name) + "_M" + std::to_string(slot / 1000 + 1) + "_L" + std::to_string(slot % 1000 + 1);
}
}  // namespace

std::string bestTimeKey(int slot) { return resultKey("BestTime", slot); }
std::string bestStarsKey(int slot) { return resultKey("BestStars", slot); }

int32_t Int::get(const KeyValueStore& store) const { return store.getInt(key, fallback); }
void Int::set(KeyValueStore& store, int32_t value) const { store.setInt(key, value); }
int32_t Int::add(KeyValueStore& store, int64_t delta) const {
    const int32_t next = saturatingSum(get(store), delta);
    set(store, next);
    return next;
}

// A stored 2 reads as false, even where the fallback is true.
bool Flag::get(const KeyValueStore& store) const { return store.getInt(key, fallback ? 1 : 0) == 1; }
void Flag::set(KeyValueStore& store, bool on) const { store.setInt(key, on ? 1 : 0); }

int32_t IntFamily::get(const KeyValueStore& store, int index) const { return store.getInt(key(index), fallback); }
void IntFamily::set(KeyValueStore& store, int index, int32_t value) const { store.setInt(key(index), value); }
int32_t IntFamily::add(KeyValueStore& store, int index, int64_t delta) const {
    const int32_t next = saturatingSum(get(store, index), delta);
    set(store, index, next);
    return next;
}

}  // namespace sky::saved
