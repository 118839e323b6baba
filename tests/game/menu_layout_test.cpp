// The menu's screens on a 16:9 phone and on wider ones: every button the player taps is
// whole on screen, thumb-sized and clear of the top banner, and a level button's label is
// never hidden by its lock or by the mark of the chosen level.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clients/ad_overlays.h"
#include "engine/scene_manager.h"
#include "engine/screen_overlays.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "support/screen_shapes.h"
#include "support/test_world.h"

namespace sky {
namespace {

using test::overlaps;
using test::Shape;

// Measures the menu scene's widgets as screen rectangles and compares them with the screen, the
// top banner and each other. The fixture holds no state and only hands each test its Shape. Each
// test builds its own world, sets the screen size before loading the scene, and runs one frame
// before measuring.
class MenuLayout : public testing::TestWithParam<Shape> {};

TEST_P(MenuLayout, ButtonsAndTitlesAreWholeThumbSizedAndClearOfTheBanner) {
    const Vec2 screen = GetParam().screen;
    test::TestWorld w;
    w->ui().setScreenSize(screen);
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w->frame(1.0f / 60);
    // The banner the menu shows: 320 x 50 at the top centre.
    const Rect banner = overlayRect(adViewOverlay(1, "banner", "AdMob", 320, 50, 0.5f, 1.0f), screen);
    // Scales with screen height: 80 pixels at 720 high, 120 at 1080.
    const float thumb = 80.0f * screen.y / 720.0f;

    // The test opens none of these panels, so the rectangles are read whether or not a panel is
    // showing.
    for (const char* screenPath : {"Canvas/MainMenu", "Canvas/SettingPanel", "Canvas/ExitPanel",
                                   "Canvas/LevelSelection1", "Canvas/LevelSelection2", "Canvas/LevelSelection3",
                                   "Canvas/LevelSelection4"}) {
        SCOPED_TRACE(screenPath);
        GameObject* panel = w->find(screenPath);
        ASSERT_NE(panel, nullptr);
        std::vector<Button*> buttons;
        panel->getComponentsInChildren(buttons);
        // Without this, a panel that lost its buttons would pass, as the loop below would check
        // nothing.
        ASSERT_FALSE(buttons.empty());
        for (Button* b : buttons) {
            const Rect r = uiScreenRectOf(b->gameObject());
            const std::string& name = b->gameObject().name();
            EXPECT_FALSE(overlaps(r, banner)) << name << " lies under the banner";
            EXPECT_GE(r.min.x, 0.0f) << name;
            EXPECT_GE(r.min.y, 0.0f) << name;
            EXPECT_LE(r.max().x, screen.x) << name;
            EXPECT_LE(r.max().y, screen.y) << name;
            EXPECT_GE(r.size.y, thumb) << name << " is smaller than a thumb";
            EXPECT_GE(r.size.x, thumb) << name << " is smaller than a thumb";
        }
        // A title is optional: a panel without one is skipped, not failed.
        if (GameObject* title = w->find(std::string(screenPath) + "/Title"))
            EXPECT_FALSE(overlaps(uiScreenRectOf(*title), banner)) << "the title lies under the banner";
    }
}

TEST_P(MenuLayout, ALevelButtonsLabelIsClearOfItsLockAndOfTheChosenMark) {
    test::TestWorld w;
    w->ui().setScreenSize(GetParam().screen);
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w->frame(1.0f / 60);
    // Covers 120 buttons for each screen shape; the trace names the button that failed.
    for (int mode = 1; mode <= 4; ++mode)
        for (int level = 1; level <= 30; ++level) {
            const std::string button = "Canvas/LevelSelection" + std::to_string(mode) + "/Level" + std::to_string(level);
            SCOPED_TRACE(button);
            GameObject* label = w->find(button + "/Label");
            GameObject* lock = w->find(button + "/Lock");
            GameObject* check = w->find(button + "/Selected/Check");
            // All three are dereferenced below, so a missing one ends the test here, leaving the
            // later buttons unchecked.
            ASSERT_TRUE(label && lock && check);
            const Rect l = uiScreenRectOf(*label);
            // Lock and check mark are compared whether visible or not, so no level has to be
            // unlocked or chosen first.
            EXPECT_FALSE(overlaps(l, uiScreenRectOf(*lock)));
            EXPECT_FALSE(overlaps(l, uiScreenRectOf(*check)));
        }
}

// Runs both tests once per shape, at width to height ratios of about 1.78, 2.17 and 2.22. The
// shape's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores: hence Ratio16to9, with no colon.
INSTANTIATE_TEST_SUITE_P(Phones, MenuLayout,
                         testing::Values(Shape{"Ratio16to9", {1280, 720}}, Shape{"wide", {2340, 1080}},
                                         Shape{"wider", {1600, 720}}),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sky
