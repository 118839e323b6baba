// The table of saved settings against a store written by an earlier build of the game:
// every key loads unchanged through its accessor, and writing the same values through the
// table gives the same file, byte for byte.
#include "game/state/saved_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// tests/fixtures/saved_settings/prefs.db was written by `skyward prefs set` before the table
// existed, one key after another in this order.
const fs::path kFixture = fs::path(SKY_SOURCE_DIR) / "tests/fixtures/saved_settings/prefs.db";

// Opens in binary mode so no newline translation disturbs the byte comparison. A file that cannot
// be opened comes back as an empty string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row of the table with its accessor type erased: plain integers, flags and indexed families
// all become the same two int32_t functions, so a single loop can read or write them in order.
struct Stored {
    std::string key;  // as the old build spelled it
    int32_t value;
    std::function<int32_t(const KeyValueStore&)> read;  // through the table
    std::function<void(KeyValueStore&, int32_t)> write;
};

std::function<int32_t(const KeyValueStore&)> reads(const saved::Int& s) {
    // The accessor is captured by value, so the returned function does not depend on the
    // parameter's lifetime.
    return [s](const KeyValueStore& st) { return s.get(st); };
}
std::function<void(KeyValueStore&, int32_t)> writes(const saved::Int& s) {
    return [s](KeyValueStore& st, int32_t v) { s.set(st, v); };
}
std::function<int32_t(const KeyValueStore&)> reads(const saved::Flag& s) {
    // A flag is turned into 1 or 0 to be compared with the stored integer like the other rows.
    return [s](const KeyValueStore& st) { return s.get(st) ? 1 : 0; };
}
std::function<void(KeyValueStore&, int32_t)> writes(const saved::Flag& s) {
    // A row for a flag must hold 0 or 1 to survive the round trip; a 2 would be written as off.
    return [s](KeyValueStore& st, int32_t v) { s.set(st, v == 1); };
}
std::function<int32_t(const KeyValueStore&)> reads(const saved::IntFamily& s, int i) {
    return [s, i](const KeyValueStore& st) { return s.get(st, i); };
}
std::function<void(KeyValueStore&, int32_t)> writes(const saved::IntFamily& s, int i) {
    return [s, i](KeyValueStore& st, int32_t v) { s.set(st, i, v); };
}

// The variadic part is an accessor, or a family and its index, and picks the matching overloads:
// the "Mode2_Level" row calls reads(saved::ModeLevel, 1). The key serves just as the label of a
// failure; the accessor builds the one really used.
#define SETTING(key, value, ...) Stored{key, value, reads(__VA_ARGS__), writes(__VA_ARGS__)}

// Row order matters, because the rows are written in this order and the result is compared with
// the fixture byte for byte. The values at both ends of int32_t show that the full range survives.
const std::vector<Stored>& fixtureValues() {
    static const std::vector<Stored> values = {
        SETTING("ButtonControls", 1, saved::ButtonControls),
        SETTING("Mode", 3, saved::Mode),
        SETTING("Level", INT32_MAX, saved::ModeLevel, 0),
        SETTING("unlocked", INT32_MIN, saved::ModeUnlock, 0),
        SETTING("Mode2_Level", 7, saved::ModeLevel, 1),
        SETTING("Mode2_unlocked", 11, saved::ModeUnlock, 1),
        SETTING("Mode3_Level", -1, saved::ModeLevel, 2),
        SETTING("Mode3_unlocked", INT32_MAX, saved::ModeUnlock, 2),
        SETTING("Mode4_Level", 0, saved::ModeLevel, 3),
        SETTING("Mode4_unlocked", 5, saved::ModeUnlock, 3),
        SETTING("Player", 5, saved::Player),
        SETTING("Player1", 1, saved::PlaneFlag, 0),
        SETTING("Player2", 1, saved::PlaneFlag, 1),
        SETTING("Player3", 1, saved::PlaneFlag, 2),
        SETTING("Player4", 1, saved::PlaneFlag, 3),
        SETTING("Player5", 1, saved::PlaneFlag, 4),
        SETTING("Player6", 0, saved::PlaneFlag, 5),
        SETTING("TotalEarning", INT32_MAX, saved::TotalEarning),
        SETTING("EarnCoins", INT32_MIN, saved::EarnCoins),
        SETTING("firstattemplevel", 1, saved::FirstAttemptLevel),
        SETTING("privacy", 1, saved::Privacy),
        SETTING("GDPRConsentAd", 1, saved::GDPRConsentAd),
        SETTING("Levelpref", INT32_MAX, saved::Levelpref),
        SETTING("Baloon", -7, saved::Baloon),
        SETTING("TiltSensitivity", 200, saved::TiltSensitivity),
        SETTING("InvertPitch", 1, saved::InvertPitch),
        SETTING("RemoveAds", 1, saved::RemoveAds),
        SETTING("RewardType", 2, saved::RewardType),
    };
    return values;
}

// Declare it before the store that uses it: the store is then destroyed first, while the folder
// and the error list still exist.
struct StoreFolder {
    fs::path dir = test::freshTempDir("saved_settings");
    std::vector<std::string> errors;
    // The callback holds a pointer to this object, which therefore must not move or go away while
    // a store can still report.
    KeyValueStore::Reporter reporter() {
        return [this](const std::string& line) { errors.push_back(line); };
    }
    ~StoreFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the test program.
        fs::remove_all(dir, ec);
    }
};

TEST(SavedSettings, AStoreOfTheEarlierBuildLoadsUnchangedThroughTheTable) {
    StoreFolder folder;
    const std::string before = readFile(kFixture);
    ASSERT_FALSE(before.empty()) << kFixture;
    // The store works on a copy, so the writes below leave the fixture as it was.
    fs::copy_file(kFixture, folder.dir / "prefs.db");
    {
        // The inner block destroys the store before the file is read back.
        KeyValueStore store(folder.dir, folder.reporter());
        ASSERT_TRUE(store.persistent());
        for (const Stored& s : fixtureValues()) EXPECT_EQ(s.read(store), s.value) << s.key;
        // Catches a key that is in the fixture but has no row, which the loop above would not
        // notice.
        EXPECT_EQ(store.entries().size(), fixtureValues().size()) << "the fixture holds one record per key";
        // Writing back what is there changes nothing.
        for (const Stored& s : fixtureValues()) s.write(store, s.value);
    }
    // The message is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(folder.errors.empty()) << folder.errors.front();
    EXPECT_EQ(readFile(folder.dir / "prefs.db"), before);
}

TEST(SavedSettings, WritingTheSameValuesThroughTheTableGivesTheSameBytes) {
    StoreFolder folder;
    {
        KeyValueStore store(folder.dir, folder.reporter());
        for (const Stored& s : fixtureValues()) s.write(store, s.value);
    }
    EXPECT_TRUE(folder.errors.empty());
    EXPECT_EQ(readFile(folder.dir / "prefs.db"), readFile(kFixture));
}

TEST(SavedSettings, FamiliesBuildTheKeysTheGameHasAlwaysUsed) {
    // Indices count from 0 and the names from 1, while mode 0 has no prefix: index 1 gives
    // "Mode2_Level", and slot (3, 4) gives "BestStars_M4_L5".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {saved::ModeLevel.key(0), "Level"},         {saved::ModeUnlock.key(0), "unlocked"},
        {saved::ModeLevel.key(1), "Mode2_Level"},   {saved::ModeUnlock.key(1), "Mode2_unlocked"},
        {saved::ModeLevel.key(3), "Mode4_Level"},   {saved::ModeUnlock.key(3), "Mode4_unlocked"},
        {saved::PlaneFlag.key(0), "Player1"},       {saved::PlaneFlag.key(5), "Player6"},
        {saved::BestTime.key(saved::resultSlot(0, 0)), "BestTime_M1_L1"},
        {saved::BestStars.key(saved::resultSlot(3, 4)), "BestStars_M4_L5"},
    };
    for (auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(SavedSettings, SumsStopAtTheEndsOfTheRangeInsteadOfWrapping) {
    struct Case {
        int32_t start;
        int64_t delta;
        int32_t expected;
    };
    // INT32_MAX - 100 plus 500 is 400 past the end and stops at INT32_MAX, while INT32_MIN + 1
    // less 1 lands exactly on the end. The 64-bit deltas catch early narrowing: INT64_MIN cut to
    // 32 bits is 0, which would leave INT32_MAX unchanged.
    const Case cases[] = {
        {0, 500, 500},
        {INT32_MAX - 100, 500, INT32_MAX},
        {INT32_MAX, 1000, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN + 1, -1, INT32_MIN},
        {-5, 1, -4},
        {INT32_MAX, INT64_MIN, INT32_MIN},
        {INT32_MIN, INT64_MAX, INT32_MAX},
    };
    StoreFolder folder;
    KeyValueStore store(folder.dir, folder.reporter());
    for (const Case& c : cases) {
        // Overwrites the total left by the previous case, as all cases share one store.
        saved::TotalEarning.set(store, c.start);
        EXPECT_EQ(saved::TotalEarning.add(store, c.delta), c.expected) << c.start << " + " << c.delta;
        // Reads the raw key, so the stored value is checked as well as the one add() returned.
        EXPECT_EQ(store.getInt("TotalEarning"), c.expected);
        saved::ModeUnlock.set(store, 2, c.start);
        EXPECT_EQ(saved::ModeUnlock.add(store, 2, c.delta), c.expected);
        EXPECT_EQ(store.getInt("Mode3_unlocked"), c.expected);
    }
}

TEST(SavedSettings, AFlagIsOnOnlyWhenItHoldsOne) {
    StoreFolder folder;
    KeyValueStore store(folder.dir, folder.reporter());
    EXPECT_FALSE(saved::ButtonControls.get(store));  // absent
    // The first pair spells out its type, from which the braced ones after it take theirs.
    for (auto [stored, on] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
        // Written past the accessor, whose bool argument could not express 2 or -1.
        store.setInt("ButtonControls", stored);
        EXPECT_EQ(saved::ButtonControls.get(store), on) << stored;
    }
    saved::InvertPitch.set(store, true);
    EXPECT_EQ(store.getInt("InvertPitch"), 1);
    saved::InvertPitch.set(store, false);
    EXPECT_EQ(store.getInt("InvertPitch"), 0);
}

}  // namespace
}  // namespace sky
