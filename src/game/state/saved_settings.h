#pragma once
// Every setting the game keeps between runs, declared once. The store holds named signed
// 32-bit integers; an absent key reads as its default. No code outside this file spells a
// stored key: read and write through the accessors (`saved::Mode.get(store)`,
// `saved::TotalEarning.add(store, 500)`, `saved::ModeLevel.set(store, mode, 3)`).
//
// To add a key: one line below (name, type, stored key, default, meaning); a family of
// numbered keys gets a key builder in saved_settings.cpp.
#include <cstdint>
#include <string>

namespace sky {

class KeyValueStore;

namespace saved {

// An integer setting. `add` saturates at the ends of the 32-bit range instead of wrapping.
struct Int {
    const char* key;
    int32_t fallback;
    int32_t get(const KeyValueStore& store) const;
    void set(KeyValueStore& store, int32_t value) const;
    int32_t add(KeyValueStore& store, int64_t delta) const;  // returns the value written
};

// A 0/1 setting: true when it holds exactly 1; written as 1 or 0.
struct Flag {
    const char* key;
    bool fallback;
    bool get(const KeyValueStore& store) const;
    void set(KeyValueStore& store, bool on) const;
};

// Integer settings numbered by an index (a mode, a plane), the stored key built from it.
struct IntFamily {
    std::string (*keyFor)(int index);
    int32_t fallback;
    std::string key(int index) const { return keyFor(index); }
    int32_t get(const KeyValueStore& store, int index) const;
    void set(KeyValueStore& store, int index, int32_t value) const;
    int32_t add(KeyValueStore& store, int index, int64_t delta) const;  // saturating, as Int::add
};

// Key builders of the families.
std::string modeLevelKey(int mode);   // mode 0: "Level", mode m: "Mode<m+1>_Level"
std::string modeUnlockKey(int mode);  // mode 0: "unlocked", mode m: "Mode<m+1>_unlocked"
std::string planeFlagKey(int plane);  // plane p: "Player<p+1>"
// A level's best results, by `resultSlot(mode, level)`: "BestTime_M<mode+1>_L<level+1>" and
// "BestStars_M<mode+1>_L<level+1>" (mode 1 by its level, modes 2 to 4 by their layout).
inline constexpr int resultSlot(int mode, int level) { return mode * 1000 + level; }
std::string bestTimeKey(int slot);
std::string bestStarsKey(int slot);

// name                               stored key          default  meaning
// Progress
inline constexpr Int Mode{"Mode", 0};                          // the chosen mode: 0..3 for modes 1..4
inline constexpr IntFamily ModeLevel{modeLevelKey, 0};         // a mode's 0-based level index
inline constexpr IntFamily ModeUnlock{modeUnlockKey, 0};       // a mode's unlock index: levels 0..it are open
inline constexpr Int FirstAttemptLevel{"firstattemplevel", 0}; // 1 once a level was first started from the level list
// Coins
inline constexpr Int TotalEarning{"TotalEarning", 0};          // the coin balance every screen shows
inline constexpr Int EarnCoins{"EarnCoins", 0};                // the balance plane purchases are paid from
// Planes
inline constexpr Int Player{"Player", 0};                      // index of the plane last confirmed
inline constexpr IntFamily PlaneFlag{planeFlagKey, 0};         // planes 0..5: 1 unlocked, any other value locked
// Settings and flags
inline constexpr Flag ButtonControls{"ButtonControls", false}; // steering scheme: 1 on-screen buttons, 0 tilt
inline constexpr Int TiltSensitivity{"TiltSensitivity", 100};  // tilt sensitivity in percent (50..200 in use)
inline constexpr Flag InvertPitch{"InvertPitch", false};       // 1 inverts the tilt's pitch
inline constexpr Flag Sound{"Sound", true};                    // the settings' sound switch: 0 silences the game
// Results
inline constexpr IntFamily BestTime{bestTimeKey, 0};           // a level's fastest win, tenths of a second; 0 none
inline constexpr IntFamily BestStars{bestStarsKey, 0};         // a level's most stars, 1 to 3; 0 none
inline constexpr Int Baloon{"Baloon", 0};                      // balloons collected since the last completed level
inline constexpr Flag Privacy{"privacy", false};               // 1 when the privacy notice counts as accepted
inline constexpr Int GDPRConsentAd{"GDPRConsentAd", 0};        // 1 consent form presented or not needed; 0 asks again
inline constexpr Int Levelpref{"Levelpref", 0};                // how often a prefsenabled component was enabled
// Ads
inline constexpr Int RemoveAds{"RemoveAds", 0};                // 0 ads allowed; any other value ads removed
inline constexpr Int RewardType{"RewardType", 0};              // a RewardType value (the AdMob reward status)

}  // namespace saved
}  // namespace sky
