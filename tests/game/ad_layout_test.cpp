// Where the ads sit against the game's controls, on a 16:9 phone and on wider ones: the
// medium rectangle at the bottom left covers no button of the pause, fail and complete
// panels, and the top banner, which stays on screen into a level, covers nothing a player
// needs in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scene_manager.h"
#include "engine/screen_overlays.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "support/ad_clients.h"
#include "support/screen_shapes.h"
#include "support/test_world.h"

namespace sky {
namespace {

using test::overlaps;
using test::Shape;

constexpr float kFrame = test::kAdFrame;

MediationSettings noFullScreenAds() {
    MediationSettings s;
    s.fillRate = 0.0;  // no full-screen ad comes between the screens
    return s;
}

// A world with ad clients on a screen of the given size. The size is set before any scene is
// loaded, and the ad rectangles are worked out from that same size, so they can be compared with
// the screen rectangles of the controls.
struct AdLayoutRig : test::AdClientsWorld {
    explicit AdLayoutRig(Vec2 screen) : AdClientsWorld(test::steadyNetwork(), noFullScreenAds()) { w->ui().setScreenSize(screen); }
    // Gives the first overlay of that kind, or null when none is up. The pointer leads into the
    // app's overlay list, so look it up again after a frame or a click instead of keeping it.
    const ScreenOverlay* overlay(const std::string& kind) {
        for (const ScreenOverlay& o : w->app().overlays().items())
            if (o.kind == kind) return &o;
        return nullptr;
    }
    // A missing overlay is recorded as a failure and gives an empty rectangle, so the test carries
    // on without reading through null.
    Rect overlayRectOf(const std::string& kind) {
        const ScreenOverlay* o = overlay(kind);
        EXPECT_NE(o, nullptr) << kind;
        return o ? overlayRect(*o, w->ui().screenSize()) : Rect{};
    }
    // From the first scene through the menu into level 1 of mode 1, as a player goes.
    void intoALevel() {
        // A failed ASSERT returns from this function only, which is also why it must return void;
        // the calling test then continues with its next line.
        ASSERT_TRUE(w->scenes().loadScene(0));
        // The scene changes by itself after a while. The number is the longest wait allowed, not a
        // fixed delay, and the half second after it lets the new scene run before anything is
        // clicked.
        ASSERT_TRUE(runUntil([&] { return w->scenes().activeName() == "MainAeroPlane"; }, 11.0));
        run(0.5);
        ASSERT_TRUE(w->ui().click("Canvas/MainMenu/Mode1"));
        ASSERT_TRUE(w->ui().click("Canvas/LevelSelection1/Level1"));
        ASSERT_TRUE(w->ui().click("Canvas/LevelSelection1/Play"));
        ASSERT_TRUE(runUntil([&] { return w->scenes().activeName() == "AircraftPropeller4Axis"; }, 7.0));
        run(0.5);
    }
    // Every button of `panel` that a player can press while it is open.
    std::vector<GameObject*> liveButtons(const char* panel) {
        std::vector<Button*> buttons;
        // The panel must exist in the loaded scene, as the result of find is used directly. The
        // search takes in all its descendants, and the filter below drops buttons that are hidden,
        // disabled or not interactable.
        w->find(panel)->getComponentsInChildren(buttons);
        std::vector<GameObject*> out;
        for (Button* b : buttons)
            if (b->isActiveAndEnabled() && b->interactable) out.push_back(&b->gameObject());
        return out;
    }
};

class AdLayout : public testing::TestWithParam<Shape> {};

TEST_P(AdLayout, TheTopBannerCoversNothingAPlayerNeedsInFlight) {
    AdLayoutRig rig(GetParam().screen);
    rig.intoALevel();
    const Rect banner = rig.overlayRectOf("banner");
    // An empty banner rectangle would leave the overlap checks below with nothing to hit, so the
    // test stops here if the banner is not up.
    ASSERT_GT(banner.size.x, 0.0f);
    // The steering and firing controls, the pause and settings buttons, the throttle, and
    // what the player reads in flight (some of them show only in some levels).
    for (const char* path : {"Canvas/UP", "Canvas/Down", "Canvas/Left", "Canvas/Right", "Canvas/FireButton",
                             "Canvas/WaterButton", "Canvas/SettingsButton", "Canvas/PauseButton", "Canvas/Slide",
                             "Canvas/LevelText", "Canvas/CoinText", "Canvas/CoinIcon", "Canvas/Objective",
                             "Canvas/CountdownText", "Canvas/WrongWay", "Canvas/MiniMap", "Canvas/Progress/Counter1",
                             "Canvas/Progress/Counter2", "Canvas/Progress/Notice"}) {
        GameObject* o = rig.w->find(path);
        // A control that was renamed or removed stops the test. Skipping it would leave that
        // control unchecked without anyone noticing.
        ASSERT_NE(o, nullptr) << path;
        const Rect r = uiScreenRectOf(*o);
        EXPECT_FALSE(overlaps(r, banner)) << path << " at " << r.min.x << "," << r.min.y << " size " << r.size.x
                                          << "x" << r.size.y;
        // On screen, whole.
        EXPECT_GE(r.min.x, 0.0f) << path;
        EXPECT_GE(r.min.y, 0.0f) << path;
        EXPECT_LE(r.max().x, GetParam().screen.x) << path;
        EXPECT_LE(r.max().y, GetParam().screen.y) << path;
    }
}

TEST_P(AdLayout, TheMediumRectangleCoversNoButtonOfThePauseFailAndCompletePanels) {
    AdLayoutRig rig(GetParam().screen);
    rig.intoALevel();
    const Vec2 screen = GetParam().screen;

    // Checks one open panel. The ad rectangles and the buttons are read anew on each call, because
    // both depend on which panel is showing.
    auto check = [&](const char* panel, std::vector<const char*> expected) {
        SCOPED_TRACE(panel);
        const Rect mrec = rig.overlayRectOf("mrec");
        const Rect banner = rig.overlayRectOf("banner");
        const std::vector<GameObject*> buttons = rig.liveButtons(panel);
        // The expected names keep the loop below from passing on an empty list. That loop then
        // goes over every live button, so one added to a panel later is checked without being
        // named here.
        for (const char* name : expected) {
            const bool found = std::any_of(buttons.begin(), buttons.end(),
                                           [&](GameObject* b) { return b->name() == name; });
            EXPECT_TRUE(found) << name << " is not a live button of the panel";
        }
        for (GameObject* b : buttons) {
            const Rect r = uiScreenRectOf(*b);
            EXPECT_FALSE(overlaps(r, mrec)) << b->name() << " lies under the medium rectangle";
            EXPECT_FALSE(overlaps(r, banner)) << b->name() << " lies under the banner";
            EXPECT_GE(r.min.x, 0.0f) << b->name();
            EXPECT_LE(r.max().x, screen.x) << b->name();
            // The least height is 80 units on a screen 720 high and grows with the screen: 80 *
            // 1080 / 720 = 120 on one 1080 high.
            EXPECT_GE(r.size.y, 80.0f * screen.y / 720.0f) << b->name() << " is smaller than a thumb";
        }
    };

    ASSERT_TRUE(rig.w->ui().click("Canvas/PauseButton"));
    ASSERT_NE(rig.overlay("mrec"), nullptr);
    check("Canvas/PausePanel", {"ResumeButton", "RestartButton", "HomeButton"});
    // The pause panel is left and a frame run before the other panels are opened, so each is
    // checked on its own.
    ASSERT_TRUE(rig.w->ui().click("Canvas/PausePanel/ResumeButton"));
    rig.w->frame(kFrame);

    // The first entry spells out the pair type because the compiler takes the element type of the
    // list from it; the second can then be written with bare braces.
    for (auto [panel, expected] : {std::pair<const char*, std::vector<const char*>>{
                                       "Canvas/FailPanel", {"RestartButton", "HomeButton"}},
                                   {"Canvas/CompletePanel", {"NextButton", "ReplayButton", "HomeButton", "CoinsButton"}}}) {
        // The panel is switched on directly, with no need to fail or complete the level. The frame
        // after it gives the ads time to follow, and switching it off again with another frame
        // keeps it from overlapping the next one.
        rig.w->find(panel)->setActive(true);
        rig.w->frame(kFrame);
        ASSERT_NE(rig.overlay("mrec"), nullptr) << panel;
        check(panel, expected);
        rig.w->find(panel)->setActive(false);
        rig.w->frame(kFrame);
    }
}

// The width is about 1.78, 2.17 and 2.22 times the height. The middle shape is also 1080 high
// instead of 720, so layout that does not scale with the screen would show up there. The last
// argument makes the suffix of each test name, which must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Phones, AdLayout,
                         testing::Values(Shape{"16x9", {1280, 720}}, Shape{"wide", {2340, 1080}},
                                         Shape{"wider", {1600, 720}}),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name) == "16x9"
                                                                                 ? std::string("Ratio16to9")
                                                                                 : std::string(i.param.name); });

}  // namespace
}  // namespace sky
