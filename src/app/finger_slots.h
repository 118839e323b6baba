#pragma once
// Fingers by the device's own identifiers (SDL's finger ids, the browser's touch
// identifiers) in the input's touch slots: the mouse is touch 0, fingers are touches 1 to
// 10, a new finger taking the lowest free one. Shared by the desktop and web back ends.
#include <array>

namespace sky {

inline constexpr int kMouseTouch = 0;
inline constexpr int kFingerTouches = 10;

template <class Id>
class FingerSlots {
public:
    // The touch of a finger that is down, or -1.
    int find(Id id) const {
        for (int i = 0; i < kFingerTouches; ++i)
            if (used_[i] && ids_[i] == id) return i + 1;
        return -1;
    }
    // The touch of a finger, a free one for a finger not yet down; -1 when ten are down.
    int claim(Id id) {
        if (const int touch = find(id); touch > 0) return touch;
        for (int i = 0; i < kFingerTouches; ++i)
            if (!used_[i]) {
                used_[i] = true;
                ids_[i] = id;
                return i + 1;
            }
        return -1;
    }
    // The finger at `touch` has lifted.
    void release(int touch) {
        if (touch >= 1 && touch <= kFingerTouches) used_[touch - 1] = false;
    }

private:
    std::array<Id, kFingerTouches> ids_{};
    std::array<bool, kFingerTouches> used_{};
};

}  // namespace sky
