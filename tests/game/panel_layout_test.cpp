// One panel at a time, and nothing the player reads or taps hidden by another, at the screen
// shapes of phones (16:9, wider ones, a phone's browser with its bars): the
// pause panel keeps clear of the objective text, the countdown's digits of the plane and the
// objective, the idle warning of every button, the plane screen's title of the top banner.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "clients/ad_overlays.h"
#include "engine/camera.h"
#include "engine/scene_manager.h"
#include "engine/screen_overlays.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/state/saved_settings.h"
#include "support/screen_shapes.h"
#include "support/test_world.h"

namespace sky {
namespace {

using test::overlaps;
using test::Shape;

class PanelLayout : public testing::TestWithParam<Shape> {
protected:
    test::TestWorld w;
    void SetUp() override { w->ui().setScreenSize(GetParam().screen); }
    Rect rectOf(const std::string& path) {
        GameObject* o = w->find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? uiScreenRectOf(*o) : Rect{};
    }
    // Where a world point lands on the screen through the live camera; false behind it.
    bool project(const Camera& cam, Vec3 p, Vec2& out) {
        const Transform& t = cam.gameObject().transform();
        const Vec3 local = glm::inverse(t.rotation()) * (p - t.position());
        if (local.z <= 0.0f) return false;
        const Vec2 screen = GetParam().screen;
        const float f = std::tan(cam.fieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float x = local.x / (local.z * f * screen.x / screen.y), y = local.y / (local.z * f);
        out = Vec2((x * 0.5f + 0.5f) * screen.x, (y * 0.5f + 0.5f) * screen.y);
        return true;
    }
};

TEST_P(PanelLayout, ThePausePanelAndTheCountdownKeepClearOfTheObjectiveAndThePlane) {
    saved::Mode.set(w->store(), 0);
    saved::ModeLevel.set(w->store(), 0, 3);  // the level that counts down before it starts
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(1.5);
    const Rect objective = rectOf("Canvas/Objective");
    ASSERT_TRUE(w->find("Canvas/Objective")->activeInHierarchy());
    ASSERT_FALSE(w->find("Canvas/CountdownText")->getComponent<Text>()->text().empty()) << "the countdown is on";

    const Rect digits = rectOf("Canvas/CountdownText");
    EXPECT_FALSE(overlaps(digits, objective));
    // The plane, wing tip to wing tip and fin to wheels, as the camera sees it.
    const Camera* cam = w->findComponent<Camera>();
    GameObject* plane = w->find("Player1");
    ASSERT_TRUE(cam && plane);
    const Transform& pt = plane->transform();
    for (float side : {-6.0f, 0.0f, 6.0f})
        for (float up : {-2.0f, 2.0f})
            for (float along : {-5.0f, 5.0f}) {
                Vec2 at;
                ASSERT_TRUE(project(*cam, pt.position() + pt.right() * side + pt.up() * up + pt.forward() * along, at));
                EXPECT_FALSE(digits.contains(at)) << "the digits cover the plane at " << at.x << ", " << at.y;
            }

    ASSERT_TRUE(w->ui().click("Canvas/PauseButton"));
    w->frame(1.0f / 60);
    ASSERT_TRUE(w->find("Canvas/PausePanel")->activeInHierarchy());
    const Rect pause = rectOf("Canvas/PausePanel");
    EXPECT_FALSE(overlaps(pause, objective)) << "pause panel top " << pause.max().y << ", objective bottom "
                                             << objective.min.y;
    EXPECT_LE(pause.max().x, GetParam().screen.x);
    EXPECT_GE(pause.min.y, 0.0f);
}

// The idle warning may show over any screen of the menu and over the result panels: it
// lies on none of their buttons.
TEST_P(PanelLayout, TheIdleWarningCoversNoButton) {
    auto check = [&](const std::string& warningPath, const std::vector<std::string>& screens) {
        const Rect warning = rectOf(warningPath);
        ASSERT_GT(warning.size.x, 0.0f);
        for (const std::string& screenPath : screens) {
            SCOPED_TRACE(screenPath);
            GameObject* screen = w->find(screenPath);
            ASSERT_NE(screen, nullptr);
            std::vector<Button*> buttons;
            screen->getComponentsInChildren(buttons);
            for (Button* b : buttons) {
                if (warningPath.rfind(b->gameObject().path(), 0) == 0) continue;  // the panel itself
                const Rect r = uiScreenRectOf(b->gameObject());
                EXPECT_FALSE(overlaps(r, warning)) << b->gameObject().path() << " lies under " << warningPath;
            }
        }
    };
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w->frame(1.0f / 60);
    check("Canvas/IdleWarning", {"Canvas/MainMenu", "Canvas/SettingPanel", "Canvas/ExitPanel",
                                 "Canvas/LevelSelection1", "Canvas/LevelSelection2", "Canvas/LevelSelection3",
                                 "Canvas/LevelSelection4"});

    saved::Mode.set(w->store(), 0);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w->frame(1.0f / 60);
    // The result panels: the warning lies inside the panel, on none of its buttons.
    for (const char* panel : {"Canvas/FailPanel", "Canvas/CompletePanel"}) {
        SCOPED_TRACE(panel);
        const Rect inside = rectOf(panel), warning = rectOf(std::string(panel) + "/IdleWarning");
        EXPECT_TRUE(inside.contains(warning.min) && inside.contains(warning.max()));
        check(std::string(panel) + "/IdleWarning", {panel});
    }
}

TEST_P(PanelLayout, ThePlaneScreensTitleIsClearOfTheTopBanner) {
    const Vec2 screen = GetParam().screen;
    ASSERT_TRUE(w->scenes().loadScene("PlaneSelection"));
    w->frame(1.0f / 60);
    const Rect banner = overlayRect(adViewOverlay(1, "banner", "AdMob", 320, 50, 0.5f, 1.0f), screen);
    const Rect title = rectOf("Canvas/Title");
    EXPECT_FALSE(overlaps(title, banner));
    EXPECT_LE(title.max().y, screen.y);
    // Nor does it lie on a button.
    std::vector<Button*> buttons;
    w->find("Canvas")->getComponentsInChildren(buttons);
    for (Button* b : buttons)
        if (b->gameObject().activeInHierarchy())
            EXPECT_FALSE(overlaps(uiScreenRectOf(b->gameObject()), title)) << b->gameObject().path();
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelLayout,
                         testing::Values(Shape{"Ratio16to9", {1280, 720}}, Shape{"wide", {2340, 1080}},
                                         Shape{"wider", {1600, 720}}, Shape{"phoneBrowser", {844, 352}}),
                         [](const testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sky
