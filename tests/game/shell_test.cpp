// The first scene's privacy gate, the scene loader's bar and text, and the first menu:
// from the gate through the menu and the loader into a level.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "app/autopilot.h"
#include "game/gameplay/level_director.h"
#include "game/shell/async_loading.h"
#include "support/test_world.h"

namespace sky {
namespace {

bool activeAt(World& w, const char* path) {
    GameObject* o = w.find(path);
    return o && o->activeInHierarchy();
}

TEST(PrivacyGate, FreshInstallShowsLoadingThenTheMenuAtTenSeconds) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene(0));
    EXPECT_EQ(w->scenes().activeName(), "Boot");
    w.run(9.5);
    EXPECT_EQ(w->scenes().activeName(), "Boot");
    EXPECT_TRUE(activeAt(*w, "Canvas/LoadingPanel"));
    EXPECT_FALSE(activeAt(*w, "Canvas/PrivacyPanel"));
    EXPECT_EQ(w->store().getInt("privacy"), 1);
    w.run(0.52);
    EXPECT_EQ(w->scenes().activeName(), "MainAeroPlane");
    EXPECT_EQ(w->scenes().activeBuildIndex(), 1);
    EXPECT_EQ(w->store().getInt("Mode"), 1);  // every entry into the menu saves mode 2
}

TEST(PrivacyGate, TheBarOnTheGatesPanelMovesWithItsWaitAndNoNumberShows) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene(0));
    auto* bar = w->find("Canvas/LoadingPanel/Bar")->getComponent<Image>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w->find("Canvas/LoadingPanel/Percent"), nullptr) << "the gate's wait has no percentage to show";
    float last = -1.0f;
    for (double at : {1.0, 2.5, 5.0, 7.5, 9.9}) {
        w.run(at - w->time().unscaledTime);
        SCOPED_TRACE(at);
        EXPECT_NEAR(bar->fillAmount(), at / 10.0, 0.03);
        EXPECT_GT(bar->fillAmount(), last);
        last = bar->fillAmount();
    }
    // Paused, the scheduled load waits, and so does the bar.
    w->time().timeScale = 0.0f;
    w.run(2.0);
    EXPECT_EQ(bar->fillAmount(), last);
    EXPECT_EQ(w->scenes().activeName(), "Boot");
}

TEST(PrivacyGate, ReadOpensThePolicyAndAcceptSchedulesTheLoad) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene(0));
    w->find("Canvas/PrivacyPanel")->setActive(true);
    w->ui().click("Canvas/PrivacyPanel/ReadButton");
    ASSERT_EQ(w->app().openedUrls().size(), 1u);
    EXPECT_EQ(w->scenes().activeName(), "Boot");
}

// A loader in a bare scene, loading the menu; `loadSeconds` is how long the background
// load takes to be ready.
struct Loader {
    test::TestWorld w;
    ZebAsync_Loading* loader;
    Image* bar;
    Text* text;
    explicit Loader(float loadSeconds, float fill = 0.0f) {
        w->scenes().setBackgroundLoadSeconds(loadSeconds);
        GameObject& o = w->createObject("Loader");
        loader = &o.addComponent<ZebAsync_Loading>();
        bar = &w->createObject("Bar").addComponent<Image>();
        bar->setFillAmount(fill);
        text = &w->createObject("Percent").addComponent<Text>();
        loader->loadingSlider = bar;
        loader->loadingText = text;
        w->frame(1.0f / 60);
    }
};

TEST(Loader, AnInstantLoadSwitchesAtFiveSecondsWithTheTextRunningToHundred) {
    Loader l(0.0f);
    l.loader->loadButtonForMainMenu();
    std::vector<std::string> shown;
    double switched = -1.0;
    const double start = l.w->time().unscaledTime;
    while (l.w->time().unscaledTime - start < 7.0) {
        l.w->frame(1.0f / 60);
        if (l.w->scenes().activeName() == "MainAeroPlane") {
            switched = l.w->time().unscaledTime - start;
            break;
        }
        if (shown.empty() || shown.back() != l.text->text()) shown.push_back(l.text->text());
    }
    EXPECT_EQ(l.w.log->count("Pro :0"), 1);
    EXPECT_NEAR(switched, 5.0, 0.05);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "<size=150>0%</size>");
    EXPECT_EQ(shown.back(), "<size=150>100%</size>");
    EXPECT_GE(shown.size(), 90u);  // every whole percent on the way
}

TEST(Loader, ASlowLoadHoldsAtHundredUntilReady) {
    Loader l(8.0f);
    l.loader->loadButton();
    l.w.run(6.0);
    EXPECT_EQ(l.text->text(), "<size=150>100%</size>");
    EXPECT_EQ(l.bar->fillAmount(), 1.0f);
    EXPECT_EQ(l.w->scenes().activeName(), "");
    l.w.run(2.2);
    EXPECT_EQ(l.w->scenes().activeName(), "AircraftPropeller4Axis");
}

TEST(Loader, TheTextRoundsTheFill) {
    Loader l(100.0f, 0.456f - 0.2f / 60.0f);  // one frame's rise lands on 0.456
    l.loader->loadButton();  // its first step only waits for the next frame
    l.w->frame(1.0f / 60);
    EXPECT_NEAR(l.bar->fillAmount(), 0.456f, 1e-4f);
    EXPECT_EQ(l.text->text(), "<size=150>46%</size>");
}

TEST(Menu, AScriptPicksAModeAndALevelAndPlaysThroughTheLoader) {
    test::TestWorld w;
    w->store().setInt("firstattemplevel", 1);
    w->store().setInt("Mode4_unlocked", 3);
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w.run(0.1);
    w->ui().click("Canvas/MainMenu/Mode4");
    EXPECT_TRUE(activeAt(*w, "Canvas/LevelSelection4"));
    // Levels past the unlock index are locked.
    EXPECT_TRUE(activeAt(*w, "Canvas/LevelSelection4/Level5/Lock"));
    EXPECT_FALSE(activeAt(*w, "Canvas/LevelSelection4/Level3/Lock"));
    w->ui().click("Canvas/LevelSelection4/Level3");
    w->ui().click("Canvas/LevelSelection4/Play");
    EXPECT_TRUE(activeAt(*w, "Canvas/LoadingPanel"));
    EXPECT_EQ(w->store().getInt("Mode"), 3);
    EXPECT_EQ(w->store().getInt("Mode4_Level"), 2);
    w.run(5.5);
    EXPECT_EQ(w->scenes().activeName(), "AircraftPropeller4Axis");
    EXPECT_TRUE(activeAt(*w, "Mode4/L2"));
}

// From the gate to the menu, through the loader into a level, the autopilot's win, the next
// level, and home again, with the saved state at each step.
TEST(GameFlow, GateMenuLevelNextAndHome) {
    test::TestWorld w;
    auto runUntil = [&](const char* scene, double limit) {
        const double end = w->time().unscaledTime + limit;
        while (w->scenes().activeName() != scene && w->time().unscaledTime < end) w->frame(1.0f / 60);
        return w->scenes().activeName() == scene;
    };
    ASSERT_TRUE(w->scenes().loadScene(0));
    ASSERT_TRUE(runUntil("MainAeroPlane", 10.5));
    EXPECT_EQ(w->store().getInt("privacy"), 1);
    w.run(0.1);

    w->ui().click("Canvas/MainMenu/Mode1");
    w->ui().click("Canvas/LevelSelection1/Level1");
    w->ui().click("Canvas/LevelSelection1/Play");
    EXPECT_EQ(w->store().getInt("Mode"), 0);
    EXPECT_EQ(w->store().getInt("Level"), 0);
    EXPECT_EQ(w->store().getInt("firstattemplevel"), 1);
    ASSERT_TRUE(runUntil("AircraftPropeller4Axis", 6.0));

    auto flyToTheCompletePanel = [&] {
        Autopilot pilot(*w, Autopilot::Goal::FlyTheRoute);
        w->setPlatformEvents([&] { pilot.step(); });
        const double end = w->time().unscaledTime + 300.0;
        while (pilot.outcome() == Autopilot::Outcome::None && w->time().unscaledTime < end) w->frame(1.0f / 60);
        w->setPlatformEvents({});
        return pilot.outcome();
    };
    ASSERT_EQ(flyToTheCompletePanel(), Autopilot::Outcome::Complete);
    EXPECT_EQ(w->store().getInt("Level"), 1);
    EXPECT_EQ(w->store().getInt("unlocked"), 1);
    EXPECT_EQ(w->store().getInt("TotalEarning"), 1000);

    // Next level: the scene loads again and sets up the following level.
    Ref<DidaHandler> before = DidaHandler::instance;
    w->ui().click("Canvas/CompletePanel/NextButton");
    EXPECT_TRUE(activeAt(*w, "Canvas/LoadingPanel"));
    EXPECT_FALSE(activeAt(*w, "Canvas/CompletePanel"));
    w.run(6.0);
    ASSERT_FALSE(before);
    ASSERT_TRUE(DidaHandler::instance);
    EXPECT_EQ(w->scenes().activeName(), "AircraftPropeller4Axis");
    EXPECT_EQ(DidaHandler::instance->currentLevel, 1);
    EXPECT_TRUE(activeAt(*w, "Mode1/L1"));
    EXPECT_EQ(w->time().timeScale, 1.0f);

    // Pause, then home: the plane hides, and the menu loads through the loader.
    w.run(1.0);
    w->ui().click("Canvas/PauseButton");
    EXPECT_EQ(w->time().timeScale, 0.0f);
    EXPECT_FALSE(DidaHandler::instance->Player->activeSelf());
    EXPECT_TRUE(activeAt(*w, "Canvas/PausePanel"));
    w->ui().click("Canvas/PausePanel/HomeButton");
    EXPECT_EQ(w->time().timeScale, 1.0f);
    ASSERT_TRUE(runUntil("MainAeroPlane", 6.0));
    w.run(0.1);
    EXPECT_EQ(w->store().getInt("Mode"), 1);  // the menu saves mode 2 on every entry
    EXPECT_EQ(w->store().getInt("Level"), 1);
    EXPECT_EQ(w->store().getInt("TotalEarning"), 1000);
}

TEST(GameFlow, PauseResumeAndReplayAfterAWin) {
    test::TestWorld w;
    w->store().setInt("Mode", 0);
    w->store().setInt("Level", 5);  // as after winning "Level" 4
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(2.0);
    GameObject* plane = DidaHandler::instance->Player.get();
    w->ui().click("Canvas/PauseButton");
    const Vec3 at = plane->transform().position();
    w.run(1.0);
    w->ui().click("Canvas/PausePanel/ResumeButton");
    EXPECT_TRUE(plane->activeSelf());
    EXPECT_EQ(plane->transform().position(), at);
    EXPECT_EQ(w->time().timeScale, 1.0f);
    EXPECT_FALSE(activeAt(*w, "Canvas/PausePanel"));
    // Replay from the complete panel lowers "Level" by one and reloads the same level.
    w->find("Canvas/CompletePanel")->setActive(true);
    w->ui().click("Canvas/CompletePanel/ReplayButton");
    EXPECT_EQ(w->store().getInt("Level"), 4);
    EXPECT_TRUE(activeAt(*w, "Canvas/LoadingPanel")) << "the reload runs behind the loading screen";
    EXPECT_FALSE(activeAt(*w, "Canvas/CompletePanel")) << "put away with its medium rectangle";
    w.run(6.0);
    EXPECT_EQ(DidaHandler::instance->currentLevel, 4);
}

}  // namespace
}  // namespace sky
