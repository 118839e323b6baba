// The back key (Escape, Android's back key) and a loss of focus: the pause panel in a level,
// the exit panel in the menu; never over a result panel or a full-screen ad.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/level_director.h"
#include "game/shell/back_key.h"
#include "support/test_world.h"

namespace sky {
namespace {

bool activeAt(World& w, const char* path) {
    GameObject* o = w.find(path);
    return o && o->activeInHierarchy();
}

// A key reaches the world as a platform event, after the frame's edges roll over.
void pressBack(test::TestWorld& w) {
    for (bool down : {true, false}) {
        w->setPlatformEvents([&] { w->input().setKey(BackKey::kKey, down); });
        w->frame(1.0f / 60);
    }
    w->setPlatformEvents({});
}

struct InFlight : testing::Test {
    test::TestWorld w;
    InFlight() {
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", 2);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w.run(2.0);
    }
};

TEST_F(InFlight, TheBackKeyPausesAndAgainLeavesThePanelOpen) {
    ASSERT_FALSE(activeAt(*w, "Canvas/PausePanel"));
    pressBack(w);
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel"));
    EXPECT_EQ(w->time().timeScale, 0.0f);
    EXPECT_FALSE(DidaHandler::instance->Player->activeSelf());
    pressBack(w);
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel"));
    w->ui().click("Canvas/PausePanel/ResumeButton");
    EXPECT_EQ(w->time().timeScale, 1.0f);
    EXPECT_FALSE(activeAt(*w, "Canvas/PausePanel"));
}

TEST_F(InFlight, LosingFocusPausesAndComingBackLeavesThePanelOpen) {
    w->app().setFocus(false);
    w.run(0.1);
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel"));
    EXPECT_EQ(w->time().timeScale, 0.0f);
    w->app().setFocus(true);
    w.run(0.5);
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel"));
    EXPECT_EQ(w->time().timeScale, 0.0f);
}

TEST_F(InFlight, NothingPausesOverAResultPanelOrForTheGamesOwnAd) {
    struct Case {
        const char* label;
        const char* panel;    // shown first, or null
        bool fullScreenAd;    // the focus goes to an ad the game showed
    };
    for (const Case& c : {Case{"complete panel", "Canvas/CompletePanel", false},
                          Case{"fail panel", "Canvas/FailPanel", false}, Case{"full-screen ad", nullptr, true}}) {
        SCOPED_TRACE(c.label);
        if (c.panel) w->find(c.panel)->setActive(true);
        if (c.fullScreenAd) {
            ScreenOverlay ad;
            ad.id = 1;
            ad.kind = "interstitial";
            ad.fullScreen = true;
            w->app().overlays().show(ad);
        }
        w->app().setFocus(false);
        w.run(0.1);
        if (c.panel) pressBack(w);
        EXPECT_FALSE(activeAt(*w, "Canvas/PausePanel"));
        EXPECT_EQ(w->time().timeScale, 1.0f);
        w->app().setFocus(true);
        w->app().overlays().hide(1);
        if (c.panel) w->find(c.panel)->setActive(false);
        w.run(0.1);
    }
}

TEST(MenuBackKey, OpensTheExitPanelAndNoQuitsNothing) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w.run(0.1);
    pressBack(w);
    EXPECT_TRUE(activeAt(*w, "Canvas/ExitPanel"));
    w->ui().click("Canvas/ExitPanel/No");
    EXPECT_FALSE(activeAt(*w, "Canvas/ExitPanel"));
    // Focus loss in the menu opens nothing.
    w->app().setFocus(false);
    w.run(0.1);
    EXPECT_FALSE(activeAt(*w, "Canvas/ExitPanel"));
    EXPECT_FALSE(w->app().quitRequested());
}

}  // namespace
}  // namespace sky
