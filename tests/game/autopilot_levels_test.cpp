// Every level can be flown to its goal: the gameplay scene is loaded with a saved state, the
// autopilot flies it through the player's own inputs, and the saved keys change as the level
// director's completion says. The crash test sees the fail panel two seconds after contact.
#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "support/test_world.h"

namespace sky {
namespace {

constexpr const char* kLevelKeys[] = {"Level", "Mode2_Level", "Mode3_Level", "Mode4_Level"};
constexpr const char* kUnlockKeys[] = {"unlocked", "Mode2_unlocked", "Mode3_unlocked", "Mode4_unlocked"};

struct Flight {
    test::TestWorld w;
    Autopilot pilot;
    Flight(int mode, int saved, int unlocked, Autopilot::Goal goal = Autopilot::Goal::FlyTheRoute)
        : pilot(*w, goal) {
        w->store().setInt("Mode", mode);
        w->store().setInt(kLevelKeys[mode], saved);
        w->store().setInt(kUnlockKeys[mode], unlocked);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w->setPlatformEvents([this] { pilot.step(); });
    }
    Autopilot::Outcome fly(double limit = 300.0) {
        const double end = w->time().unscaledTime + limit;
        while (pilot.outcome() == Autopilot::Outcome::None && w->time().unscaledTime < end) w->frame(1.0f / 60);
        return pilot.outcome();
    }
};

struct LevelCase {
    int mode;
    int saved;
    int unlocked;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "mode " << c.mode + 1 << " saved " << c.saved << " unlocked " << c.unlocked;
}

class EveryLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(EveryLevel, IsFlownToItsGoalAndSavedAsCompleted) {
    const LevelCase c = GetParam();
    Flight f(c.mode, c.saved, c.unlocked);
    ASSERT_EQ(f.fly(), Autopilot::Outcome::Complete)
        << "route point " << f.pilot.routeIndex() << ", last lines: "
        << (f.w.log->lines.empty() ? "" : f.w.log->lines.back().text);
    KeyValueStore& store = f.w->store();
    // Every layout's goal records a win: flown as the newest open level, it opens the next.
    const bool newest = c.saved == c.unlocked && c.unlocked < 30;
    EXPECT_EQ(store.getInt(kLevelKeys[c.mode]), c.saved + 1);
    EXPECT_EQ(store.getInt(kUnlockKeys[c.mode]), c.unlocked + (newest ? 1 : 0));
    EXPECT_EQ(store.getInt("TotalEarning"), newest ? 1000 : 0);
    EXPECT_EQ(f.w.log->count("blast"), 0);
    // The director's timed completion ends only mode 4's beacon layout; in mode 1 it would
    // record no win.
    const int layout = DidaHandler::instance ? DidaHandler::instance->currentLevel : -1;
    EXPECT_EQ(f.w.log->count("Hello345456"), c.mode == 3 && layout == 4 ? 1 : 0);
}

std::vector<LevelCase> everyLevel() {
    std::vector<LevelCase> cases;
    for (int level = 0; level < 30; ++level) cases.push_back({0, level, level});
    for (int layout = 0; layout < 6; ++layout) cases.push_back({1, layout, layout});
    for (int layout = 0; layout < 5; ++layout) cases.push_back({2, layout, layout});
    for (int layout = 0; layout < 5; ++layout) cases.push_back({3, layout, layout});
    // Replays of older levels pay nothing; a counter past the layouts wraps round.
    cases.push_back({0, 4, 9});
    cases.push_back({1, 8, 20});
    cases.push_back({3, 7, 7});
    cases.push_back({0, 9, 12});  // the signal beacon, won before
    cases.push_back({3, 9, 9});   // mode 4's beacon (the timed completion) as the newest level
    cases.push_back({3, 4, 8});   // and as a replay
    // Past the end of mode 1 the last level is flown again; it opens nothing more.
    cases.push_back({0, 30, 30});
    cases.push_back({0, 31, 30});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gameplay, EveryLevel, testing::ValuesIn(everyLevel()));

TEST(CrashTest, FailPanelOpensTwoSecondsAfterTheContact) {
    for (LevelCase c : {LevelCase{0, 0, 0}, LevelCase{1, 2, 2}, LevelCase{3, 1, 1}}) {
        Flight f(c.mode, c.saved, c.unlocked, Autopilot::Goal::Crash);
        double contact = -1.0;
        f.w->log().addSink([&](LogLevel, std::string_view line) {
            if (line == "blast" && contact < 0.0) contact = f.w->time().time;
        });
        ASSERT_EQ(f.fly(120.0), Autopilot::Outcome::Fail);
        ASSERT_GE(contact, 0.0);
        EXPECT_NEAR(f.w->time().time - contact, 2.0, 0.05);
        EXPECT_EQ(f.w->store().getInt(kLevelKeys[c.mode]), c.saved);  // nothing saved
    }
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// Replay (or Next) loads the gameplay scene again: the autopilot flies the new flight's route
// from its first point, not from where the last flight left it.
TEST(AutopilotReplay, AReplayedLevelIsFlownFromItsFirstPoint) {
    Flight f(0, 0, 0);
    ASSERT_EQ(f.fly(), Autopilot::Outcome::Complete);
    f.w->ui().click("Canvas/CompletePanel/ReplayButton");
    EXPECT_EQ(f.w->store().getInt("Level"), 0);
    f.w.run(8.0);  // the reload behind the loading panel
    ASSERT_EQ(f.pilot.outcome(), Autopilot::Outcome::None) << "a fresh flight";
    ASSERT_EQ(f.fly(), Autopilot::Outcome::Complete) << "route point " << f.pilot.routeIndex();
    EXPECT_EQ(f.w->store().getInt("Level"), 1);
}

}  // namespace
}  // namespace sky
