// A win as the skyward program plays it: the autopilot wins level 1 and the run lingers on
// the complete panel; the dump shows the stars lit, the time and the best, the coins
// counted into the balance, and the store keeps the best for the next run.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "support/program_run.h"

namespace sky {
namespace {

struct WinCli : test::ProgramTest {
    WinCli() : ProgramTest("win-cli") {}
    std::map<std::string, nlohmann::json> objects;
    nlohmann::json dump;
    test::ProgramOutcome win(double linger) {
        run(data() + " prefs set Mode 0");
        run(data() + " prefs set Level 0");
        test::ProgramOutcome r = run(data() + " --headless --scene AircraftPropeller4Axis --autopilot --linger " +
                                     std::to_string(linger) + " --seconds 200 --dump " + test::quoted(dir / "w.json"));
        dump = nlohmann::json::parse(test::slurp(dir / "w.json"), nullptr, false);
        objects.clear();
        if (dump.is_object())
            for (auto& o : dump["objects"]) objects[o["path"].get<std::string>()] = o;
        return r;
    }
    std::string text(const std::string& path) { return objects[path]["text"].get<std::string>(); }
    bool shown(const std::string& path) { return objects[path]["activeInHierarchy"].get<bool>(); }
};

TEST_F(WinCli, TheCompletePanelShowsTheStarsTimeBestAndCoinsAndTheBestIsKept) {
    test::ProgramOutcome r = win(4.0);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("autopilot: the complete panel is open"), std::string::npos);
    const std::string panel = "Canvas/CompletePanel/";
    ASSERT_TRUE(shown("Canvas/CompletePanel"));
    const int stars = dump["store"]["BestStars_M1_L1"].get<int>(), tenths = dump["store"]["BestTime_M1_L1"].get<int>();
    EXPECT_GE(stars, 1);
    EXPECT_LE(stars, 3);
    EXPECT_GT(tenths, 100);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    EXPECT_EQ(text(panel + "Time"), std::string("Time ") + clock);
    EXPECT_EQ(text(panel + "Best"), std::string("Best ") + clock);
    EXPECT_TRUE(shown(panel + "NewBest"));
    EXPECT_EQ(text(panel + "Earned"), "+1000");
    EXPECT_EQ(text(panel + "Balance"), "1000") << "counted up by the end of the linger";
    EXPECT_FALSE(shown("Canvas/FailPanel"));

    // The next run of the same level beats nothing it has not: no badge, the best stays.
    run(data() + " prefs set BestTime_M1_L1 50");
    r = win(0.5);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(shown(panel + "NewBest"));
    EXPECT_EQ(text(panel + "Best"), "Best 0:05.0");
    EXPECT_EQ(dump["store"]["BestTime_M1_L1"], 50);
    EXPECT_EQ(dump["store"]["BestStars_M1_L1"], stars);
}

TEST_F(WinCli, LingerNeedsANumber) {
    test::ProgramOutcome r = run(data() + " --headless --autopilot --linger soon");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--linger needs a non-negative number"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sky
