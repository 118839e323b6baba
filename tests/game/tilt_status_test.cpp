// What the screens say about tilt steering: where the device has no tilt to steer with, the
// menu's settings and the level's control panel say so and their Tilt buttons cannot be
// pressed; the pause panel's Re-centre asks the back end for a new level hold.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

bool activeAt(World& w, const char* path) {
    GameObject* o = w.find(path);
    return o && o->activeInHierarchy();
}

// A finger on the middle of the control, through the hit test.
bool tapOn(test::TestWorld& w, const char* path) {
    GameObject* o = w->find(path);
    if (!o) return false;
    const Rect r = uiScreenRectOf(*o);
    const bool taken = w->ui().tap(r.min + r.size * 0.5f);
    w.run(0.1);
    return taken;
}

TEST(TiltStatus, TheMenuSaysTiltIsUnavailableAndItsTiltButtonWaits) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w->store().setInt("ButtonControls", 1);
    w->input().setTiltAvailable(false);
    w.run(0.2);
    w->ui().click("Canvas/MainMenu/SettingsButton");
    w.run(0.1);
    ASSERT_TRUE(activeAt(*w, "Canvas/SettingPanel"));
    EXPECT_TRUE(activeAt(*w, "Canvas/SettingPanel/TiltUnavailable"));
    tapOn(w, "Canvas/SettingPanel/Tilt");
    EXPECT_EQ(w->store().getInt("ButtonControls"), 1) << "the Tilt button took a tap with no tilt to steer with";

    // The sensor speaks (a phone's browser after its first reading).
    w->input().setTiltAvailable(true);
    w.run(0.1);
    EXPECT_FALSE(activeAt(*w, "Canvas/SettingPanel/TiltUnavailable"));
    EXPECT_TRUE(tapOn(w, "Canvas/SettingPanel/Tilt"));
    EXPECT_EQ(w->store().getInt("ButtonControls"), 0);
}

struct InLevel : testing::Test {
    test::TestWorld w;
    InLevel() {
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", 1);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w.run(2.0);
    }
};

TEST_F(InLevel, TheControlPanelKeepsToTheButtonsWithoutTilt) {
    w->input().setTiltAvailable(false);
    w->ui().click("Canvas/SettingsButton");
    w.run(0.1);
    ASSERT_TRUE(activeAt(*w, "Canvas/ControlPanel"));
    EXPECT_TRUE(activeAt(*w, "Canvas/ControlPanel/TiltUnavailable"));
    auto* tilt = w->find("Canvas/ControlPanel/TiltButton")->getComponent<Button>();
    EXPECT_FALSE(tilt->interactable);
    tapOn(w, "Canvas/ControlPanel/TiltButton");
    EXPECT_TRUE(activeAt(*w, "Canvas/ControlPanel")) << "a tap on Tilt closed the panel";
    EXPECT_TRUE(tapOn(w, "Canvas/ControlPanel/ButtonsButton"));
    EXPECT_FALSE(activeAt(*w, "Canvas/ControlPanel"));
    EXPECT_EQ(w->store().getInt("ButtonControls"), 1);

    w->input().setTiltAvailable(true);
    w->ui().click("Canvas/SettingsButton");
    w.run(0.1);
    EXPECT_FALSE(activeAt(*w, "Canvas/ControlPanel/TiltUnavailable"));
    EXPECT_TRUE(tilt->interactable);
    EXPECT_TRUE(tapOn(w, "Canvas/ControlPanel/TiltButton"));
    EXPECT_EQ(w->store().getInt("ButtonControls"), 0);
}

TEST_F(InLevel, ThePausePanelRecentresTheTilt) {
    EXPECT_FALSE(w->input().takeTiltRecentre());
    w->ui().click("Canvas/PauseButton");
    w.run(0.1);
    ASSERT_TRUE(activeAt(*w, "Canvas/PausePanel/RecentreButton"));
    EXPECT_TRUE(tapOn(w, "Canvas/PausePanel/RecentreButton"));
    EXPECT_TRUE(w->input().takeTiltRecentre());
    EXPECT_FALSE(w->input().takeTiltRecentre()) << "one press, one re-centre";
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel")) << "the panel stays open to resume from";

    w->input().setTiltAvailable(false);
    w.run(0.1);
    tapOn(w, "Canvas/PausePanel/RecentreButton");
    EXPECT_FALSE(w->input().takeTiltRecentre());
}

}  // namespace
}  // namespace sky
