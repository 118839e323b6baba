// Every event of a flight answers on screen the moment it happens: a balloon bursts where it
// was, a coin sparkles where it was, a passed gate flashes and stays green, a water zone and
// the wrong-way warning are told as they begin and as they end. The autopilot flies each level.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/autopilot.h"
#include "engine/mesh_renderer.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/mission_progress.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Flies real levels in steps of a sixtieth of a second and checks what the screen shows around the
// moment something happens. Flight owns a whole world: it picks the level in the store, loads the
// scene, hooks the autopilot into the platform events and looks up the MissionProgress that some
// tests read. The tests wait with until, which stops on the frame its condition turns true, then
// examine that frame before stepping further. The pointer test leaves the autopilot out and
// presses the steering buttons instead.
struct Flight {
    test::TestWorld w;
    // Must stay declared after w: members are initialised in declaration order, and this
    // initialiser dereferences w.
    Autopilot pilot{*w, Autopilot::Goal::FlyTheRoute};
    MissionProgress* progress = nullptr;

    explicit Flight(int level, bool autopilot = true) {
        // Mode and level go into the store before loadScene, so code that reads them during the
        // load finds them.
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", level);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        // The callback captures this, so a Flight has to stay where it was built; a copy or move
        // would leave the hook stepping the old object's pilot.
        if (autopilot) w->setPlatformEvents([this] { pilot.step(); });
        w->frame(1.0f / 60);
        w->frame(1.0f / 60);
        GameObject* o = w->find("Progress");
        // Stays null when the object is missing, so a test asserts it before reading objectives.
        progress = o ? o->getComponent<MissionProgress>() : nullptr;
    }
    // Frames until `done` holds (at most `seconds` of game time); true if it did.
    bool until(const std::function<bool()>& done, double seconds = 90.0) {
        // The condition is tested before each frame, so one that already holds costs no frame.
        // With a condition that never holds this is a plain wait: 2.0 seconds run 120 frames. It
        // is called once more for the result, so it should have no side effects.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) w->frame(1.0f / 60);
        return done();
    }
    // Gives the lowest index that is done, not the one done first, or -1 when there is none. Needs
    // a non-null progress.
    int firstDone(MissionProgress::Kind kind) const {
        const auto& all = progress->objectives();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].kind == kind && all[i].done) return static_cast<int>(i);
        return -1;
    }
    // A live effect of the pool `name` within a few metres of `at`.
    bool effectNear(const std::string& name, Vec3 at) {
        // Pool objects are numbered from 1, as in Burst1 to Burst4. Inactive ones don't count, and
        // the distance must be under 1 unit.
        for (int k = 1; k <= 4; ++k) {
            GameObject* e = w->find("Feedback/" + name + std::to_string(k));
            if (e && e->activeInHierarchy() && glm::distance(e->transform().position(), at) < 1.0f) return true;
        }
        return false;
    }
    std::string notice() {
        GameObject* o = w->find("Canvas/Progress/Notice");
        // A missing or hidden notice reads as an empty string, so a test can compare with "" to
        // check that it is gone.
        return o && o->activeInHierarchy() ? o->getComponent<Text>()->text() : std::string();
    }
};

TEST(FlightFeedback, APoppedBalloonBurstsAndAPickedCoinSparklesWhereTheyWere) {
    struct Case {
        int level;
        MissionProgress::Kind kind;
        const char* pool;
    };
    for (const Case c : {Case{1, MissionProgress::Kind::Balloon, "Burst"}, Case{2, MissionProgress::Kind::Coin, "Sparkle"}}) {
        SCOPED_TRACE(c.pool);
        Flight f(c.level);
        ASSERT_TRUE(f.progress);
        ASSERT_TRUE(f.until([&] { return f.firstDone(c.kind) >= 0; }));
        const Vec3 at = f.progress->objectives()[static_cast<size_t>(f.firstDone(c.kind))].at;
        // No frame runs between the end of until and this check, so an effect that started a frame
        // late would fail.
        EXPECT_TRUE(f.effectNear(c.pool, at)) << "in the frame it went";
        // The counter ticked up with it.
        EXPECT_EQ(f.progress->count(c.kind), 1);
    }
}

TEST(FlightFeedback, APassedGateFlashesThenStaysGreen) {
    Flight f(0);
    ASSERT_TRUE(f.progress);
    ASSERT_TRUE(f.until([&] { return f.firstDone(MissionProgress::Kind::Gate) >= 0; }));
    const auto& gate = f.progress->objectives()[static_cast<size_t>(f.firstDone(MissionProgress::Kind::Gate))];
    // Read again after two more seconds of frames, so the gate's renderer has to outlive the pass.
    const MeshRenderer* look = gate.look.get();
    ASSERT_TRUE(look);
    // Red above 1 lies beyond the ordinary colour range, which sets the flash apart from the
    // lasting green checked below.
    EXPECT_GT(look->color.r, 1.0f) << "lit up as it is passed";
    EXPECT_TRUE(f.w->find("Canvas/Progress/Flash")->activeInHierarchy());
    f.until([] { return false; }, 2.0);
    EXPECT_LT(look->color.r, 0.6f) << "then green";
    EXPECT_GT(look->color.g, 0.9f);
    EXPECT_FALSE(f.w->find("Canvas/Progress/Flash")->activeInHierarchy());
}

TEST(FlightFeedback, WaterAndWrongWayZonesAreToldAsTheyBeginAndEnd) {
    {
        // The autopilot drops the water as soon as the button shows: both notices in turn.
        Flight f(6);
        ASSERT_TRUE(f.until([&] { return f.w->find("Canvas/WaterButton")->activeInHierarchy(); }));
        EXPECT_EQ(f.notice(), "Water zone: slow motion, drop the water");
        ASSERT_TRUE(f.until([&] { return !f.w->find("Canvas/WaterButton")->activeInHierarchy(); }, 2.0));
        EXPECT_EQ(f.notice(), "Water dropped: full speed again");
        // Always waits the full 240 frames, because the condition never holds.
        f.until([] { return false; }, 4.0);
        EXPECT_EQ(f.notice(), "") << "the notice goes after a few seconds";
    }
    {
        Flight f(4);
        GameObject* sign = f.w->find("Canvas/WrongWay");
        ASSERT_TRUE(f.until([&] { return sign->activeInHierarchy(); }));
        // The alpha on the first visible frame is the reference; within the next 30 frames, half a
        // second, it must differ by more than 0.1 at least once.
        const float alpha = sign->getComponent<Text>()->color.a;
        bool pulsed = false;
        for (int i = 0; i < 30; ++i) {
            f.w->frame(1.0f / 60);
            pulsed = pulsed || std::abs(sign->getComponent<Text>()->color.a - alpha) > 0.1f;
        }
        EXPECT_TRUE(pulsed) << "the warning pulses while it is up";
        ASSERT_TRUE(f.until([&] { return !sign->activeInHierarchy(); }, 11.0));
        // The notice is read one frame after the sign goes, so the two need not change in the same
        // frame.
        f.w->frame(1.0f / 60);
        EXPECT_EQ(f.notice(), "Wrong-way zone behind you");
        EXPECT_FLOAT_EQ(sign->getComponent<Text>()->color.a, 1.0f) << "its colour is as the scene made it";
    }
}

TEST(FlightFeedback, ThePointerKeepsOnScreenAndOutOfTheTopBannersStrip) {
    // Climbing and turning hard, the next gate swings through every side of the view.
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2340, 1080)}) {
        Flight f(0, false);  // the player flies, on the steering buttons
        ASSERT_TRUE(f.progress);
        f.w->ui().setScreenSize(screen);
        ASSERT_TRUE(f.w->ui().press("Canvas/Left"));
        ASSERT_TRUE(f.w->ui().press("Canvas/Down"));
        const float k = screen.y / 720.0f;
        // Sizes scale with screen height: at 2340 x 1080 k is 1.5, so the strip is 960 x 150 with
        // its lower left corner at (690, 930).
        const Rect banner{Vec2(screen.x * 0.5f - 320.0f * k, screen.y - 100.0f * k), Vec2(640.0f * k, 100.0f * k)};
        GameObject* pointer = f.w->find("Canvas/Progress/Pointer");
        int shown = 0, nearTheTop = 0, atAnEdge = 0;
        for (int i = 0; i < 60 * 12; ++i) {
            f.w->frame(1.0f / 60);
            if (!pointer->activeInHierarchy()) continue;
            ++shown;
            const Rect r = uiScreenRectOf(*pointer);
            ASSERT_GE(r.min.x, 0.0f) << "frame " << i;
            ASSERT_GE(r.min.y, 0.0f) << "frame " << i;
            ASSERT_LE(r.max().x, screen.x) << "frame " << i;
            ASSERT_LE(r.max().y, screen.y) << "frame " << i;
            // The strip reaches the top edge and the pointer was just checked to end below it, so
            // only its sides and lower edge need comparing.
            const bool under = r.min.x < banner.max().x && banner.min.x < r.max().x && r.max().y > banner.min.y;
            ASSERT_FALSE(under) << "frame " << i << " at " << r.min.x << "," << r.min.y;
            // These counts keep the test from passing idly: the pointer must be shown in more than
            // 360 of the 720 frames, come near the strip, and have its arrow turned away from 180
            // at least once.
            nearTheTop += r.max().y > screen.y - 200.0f * k ? 1 : 0;
            const float turned = f.w->find("Canvas/Progress/Pointer/Arrow")->getComponent<Image>()->rotation;
            atAnEdge += turned != 180.0f ? 1 : 0;
        }
        EXPECT_GT(shown, 60 * 6);
        EXPECT_GT(nearTheTop, 0) << "the flight brought it up to the top";
        EXPECT_GT(atAnEdge, 0) << "and out of view";
    }
}

}  // namespace
}  // namespace sky
