#pragma once
// The saved keys of each mode: saved "Mode" 0 to 3 stand for modes 1 to 4.

namespace sky {

struct ModeKeys {
    const char* level;   // the 0-based level index
    const char* unlock;  // levels 0 up to this index are open
};

inline constexpr ModeKeys kModeKeys[4] = {{"Level", "unlocked"},
                                          {"Mode2_Level", "Mode2_unlocked"},
                                          {"Mode3_Level", "Mode3_unlocked"},
                                          {"Mode4_Level", "Mode4_unlocked"}};

}  // namespace sky
