// Saved progress from the earlier build, as a player meets it: the game opens the store
// that build wrote (every key at a telling value, some at the ends of the 32-bit range),
// its screens read and keep it, and a counter at its end still shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/program_run.h"

namespace sky {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(SKY_SOURCE_DIR) / "tests/fixtures/saved_settings/prefs.db";

struct SavedProgress : test::ProgramTest {
    SavedProgress() : ProgramTest("saved_progress") {
        std::filesystem::create_directories(dir / "data");
        std::filesystem::copy_file(kFixture, dir / "data" / "prefs.db");
    }
    nlohmann::json storeNow() {
        test::ProgramOutcome r = run(data() + " prefs dump");
        EXPECT_TRUE(r.exited(0)) << r.err;
        return nlohmann::json::parse(r.out);
    }
    nlohmann::json play(const std::string& scene, double seconds) {
        const auto dump = dir / "w.json";
        test::ProgramOutcome r = run(data() + " --headless --scene " + scene + " --seconds " + std::to_string(seconds) +
                                     " --dump " + test::quoted(dump));
        EXPECT_TRUE(r.exited(0)) << r.err;
        EXPECT_EQ(r.err.find("prefs"), std::string::npos) << r.err;  // no damage reported
        return nlohmann::json::parse(test::slurp(dump));
    }
};

TEST_F(SavedProgress, TheMenuAndALevelKeepEveryKeyButWhatTheirScreensWrite) {
    nlohmann::json saved = storeNow();
    ASSERT_EQ(saved.size(), 28u);
    EXPECT_EQ(saved["TotalEarning"], 2147483647);
    EXPECT_EQ(saved["unlocked"], -2147483648);

    nlohmann::json menu = play("MainAeroPlane", 1.0);
    nlohmann::json expected = saved;
    expected["Mode"] = 1;  // the menu selects mode 2 each time it starts
    EXPECT_EQ(menu["store"], expected);
    int coinLabels = 0;
    for (auto& o : menu["objects"])
        if (o["path"] == "Canvas/MainMenu/Coins") {
            ++coinLabels;
            EXPECT_EQ(o["text"], "$2147483647");
        }
    EXPECT_EQ(coinLabels, 1);

    nlohmann::json level = play("AircraftPropeller4Axis", 1.0);
    EXPECT_EQ(level["store"], expected) << "a level start writes ButtonControls 1, which it already held";
}

TEST_F(SavedProgress, AnEndlessModesCounterAtItsEndStillReadsAsTheNextLevel) {
    run(data() + " prefs set Mode 1");
    run(data() + " prefs set Mode2_Level 2147483647");
    nlohmann::json level = play("AircraftPropeller4Axis", 1.0);
    bool seen = false;
    for (auto& o : level["objects"])
        if (o["path"] == "Canvas/LevelText") {
            seen = true;
            EXPECT_EQ(o["text"], "Level  2147483648");
        }
    EXPECT_TRUE(seen);
    EXPECT_EQ(level["store"]["Mode2_Level"], 2147483647);
}

}  // namespace
}  // namespace sky
