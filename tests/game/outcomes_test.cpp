// How a flight ends: crashes, coins, finish marks in each mode, cut-scene marks, drop zones,
// the cut-scene end operations and the plain finish volume.
#include <gtest/gtest.h>

#include "engine/store/key_value_store.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "support/test_world.h"

namespace sky {
namespace {

// A plane with its outcome controller flying at 20 m/s along z into whatever a test puts
// in its way, a director with one record per mode, and the two panels.
struct Outcomes {
    test::TestWorld w;
    GameObject* plane;
    PlaneExplosionController* outcome;
    DidaHandler* director;
    GameObject *failPanel, *completePanel, *boom, *cheer, *can;

    explicit Outcomes(int mode) {
        // The mode is stored before the director wakes, so that the director starts in the mode
        // under test.
        w->store().setInt("Mode", mode);
        GameObject& d = w->createObject("Director");
        d.setActive(false);
        director = &d.addComponent<DidaHandler>();
        plane = &w->createObject("Plane");
        plane->setTag("Player");
        plane->setActive(false);
        auto& rb = plane->addComponent<RigidBody>();
        rb.useGravity = false;
        // As a trigger the plane passes through the marks in place of bouncing off, so one flight
        // can touch several in a row.
        plane->addComponent<BoxCollider>().isTrigger = true;
        plane->addComponent<AeroplaneUserControl4Axis>();
        outcome = &plane->addComponent<PlaneExplosionController>();
        failPanel = &hidden("FailPanel");
        completePanel = &hidden("CompletePanel");
        boom = &hidden("Boom");
        cheer = &hidden("Cheer");
        can = &w->createObject("Can");
        outcome->GameFailPanel = failPanel;
        outcome->GameCompletePanel = completePanel;
        outcome->explosionParticles = boom;
        outcome->explosionParticles1 = boom;
        outcome->WinningParticals = {cheer};
        outcome->Can = can;
        outcome->Slide = &w->createObject("Slide").addComponent<Slider>();
        // The slider starts full so that a crash setting it to 0 can be seen.
        outcome->Slide->setValue(1.0f);
        // All three slots hold the same plane, so it is the one that gets activated whichever slot
        // the director uses.
        director->Player1 = director->Player2 = director->Player3 = plane;
        d.setActive(true);  // the director activates the plane
        // At 20 m/s a mark at z = 10 is reached after about half a second, which is why most tests
        // run 0.6 s before the first check.
        rb.setVelocity(Vec3(0, 0, 20));
        w->frame(0.02f);
    }
    GameObject& hidden(const std::string& name) {
        GameObject& o = w->createObject(name);
        o.setActive(false);
        return o;
    }
    // The box is 10 by 10 across the flight path and 1 deep, so a plane flying straight along z
    // cannot miss it.
    GameObject& mark(const std::string& name, const std::string& tag, float z = 10.0f) {
        GameObject& o = w->createObject(name);
        o.setTag(tag);
        o.transform().setPosition(Vec3(0, 0, z));
        o.addComponent<BoxCollider>().size = Vec3(10, 10, 1);
        return o;
    }
    // Cuts the list to one record and makes it the current level, so what the test fills in is
    // what the director uses. The reference holds only until the list is resized again.
    Mode2Levels& record(std::vector<Mode2Levels>& list) {
        list.resize(1);
        director->currentLevel = 0;
        return list[0];
    }
};

TEST(Outcomes, CrashOpensTheFailPanelTwoSecondsLater) {
    for (const char* tag : {"Untagged", "failpoint"}) {
        Outcomes o(0);
        o.mark("Building", tag);
        // Long enough for the contact but not for the fail panel, which is due about two seconds
        // after it, near 2.5 s. The run further down goes on to 2.6 s.
        o.w.run(0.6);
        EXPECT_EQ(o.w.log->count("blast"), 1) << tag;
        EXPECT_TRUE(o.boom->activeSelf());
        EXPECT_FALSE(o.plane->getComponent<AeroplaneUserControl4Axis>()->enabled());
        EXPECT_FALSE(o.can->activeSelf());
        EXPECT_EQ(o.outcome->Slide->value(), 0.0f);
        EXPECT_FALSE(o.failPanel->activeSelf());
        o.w.run(2.0);
        EXPECT_TRUE(o.failPanel->activeSelf()) << tag;
    }
}

TEST(Outcomes, EachCrashContactSchedulesItsOwnFailPanel) {
    Outcomes o(0);
    o.mark("First", "Untagged", 10);
    o.mark("Second", "Untagged", 20);
    // The two contacts come at about 0.5 s and 1 s. Neither panel delay is over at 1.2 s, so the
    // call must still be waiting.
    o.w.run(1.2);
    EXPECT_EQ(o.w.log->count("blast"), 2);
    EXPECT_EQ(o.outcome->isInvoking("wait"), true);
}

struct FinishCase {
    int mode;
    bool wins;
};

TEST(Outcomes, FinishWinsInModesOneThreeAndFourOnly) {
    // Mode 1 is the odd one out: its finish mark still cheers and disappears, but there is no win,
    // no saved level and no coins.
    for (FinishCase c : {FinishCase{0, true}, FinishCase{1, false}, FinishCase{2, true}, FinishCase{3, true}}) {
        Outcomes o(c.mode);
        GameObject& finish = o.mark("Finish", "Finish");
        o.w.run(0.6);
        EXPECT_TRUE(o.cheer->activeSelf()) << c.mode;
        EXPECT_FALSE(finish.activeSelf()) << c.mode;
        EXPECT_EQ(DidaHandler::iswin, c.wins) << c.mode;
        EXPECT_EQ(o.w.log->count("Finish"), c.wins ? 1 : 0) << c.mode;
        // The panel and the saved values follow three seconds after the contact. For mode 1 the
        // same wait shows that nothing comes later either.
        o.w.run(3.0);
        EXPECT_EQ(o.completePanel->activeSelf(), c.wins) << c.mode;
        const char* levelKey = c.mode == 0 ? "Level" : c.mode == 1 ? "Mode2_Level" : c.mode == 2 ? "Mode3_Level" : "Mode4_Level";
        EXPECT_EQ(o.w->store().getInt(levelKey), c.wins ? 1 : 0) << c.mode;
        EXPECT_EQ(o.w->store().getInt("TotalEarning"), c.wins ? 1000 : 0) << c.mode;
    }
}

TEST(Outcomes, FinishWhileAWinIsPendingIsIgnored) {
    Outcomes o(0);
    // The flag is static and is set by hand as if a win were already waiting. The plane flies
    // through the mark, which must stay active and start no cheer.
    DidaHandler::iswin = true;
    GameObject& finish = o.mark("Finish", "Finish");
    o.w.run(0.6);
    EXPECT_TRUE(finish.activeSelf());
    EXPECT_FALSE(o.cheer->activeSelf());
}

TEST(Outcomes, TheFailPanelSaysWhatThePlaneHit) {
    struct Case {
        const char* cause;  // nullptr: no CrashCause on the obstacle
        const char* title;
    };
    // A missing cause and an empty one both leave the title as the panel had it, so an obstacle
    // without words never blanks the text.
    for (Case c : {Case{"Crashed into a tower", "Crashed into a tower"}, Case{nullptr, "Crashed!"},
                   Case{"", "Crashed!"}}) {
        Outcomes o(0);
        auto& title = o.failPanel->addComponent<Text>();
        title.setText("Crashed!");
        o.outcome->FailReason = &title;
        GameObject& obstacle = o.mark("Obstacle", "Untagged");
        if (c.cause) obstacle.addComponent<CrashCause>().reason = c.cause;
        o.w.run(2.6);
        EXPECT_TRUE(o.outcome->crashed());
        EXPECT_TRUE(o.failPanel->activeSelf());
        EXPECT_EQ(title.text(), c.title);
    }
}

// One outcome panel at a time, whichever came first.
TEST(Outcomes, ACrashAfterAWinKeepsTheCompletePanelAlone) {
    // The building at 15 is reached a quarter of a second after the finish mark at 10, well inside
    // the win's three seconds.
    for (float crashAt : {15.0f, 70.0f}) {  // during the win's 3 s, and after its panel opened
        Outcomes o(3);
        o.mark("Finish", "Finish", 10);
        o.mark("Building", "Untagged", crashAt);
        // The later crash comes at about 3.5 s and a fail panel would follow two seconds after it,
        // so 6 s is long enough to show that none opens.
        o.w.run(6.0);
        EXPECT_EQ(o.w.log->count("blast"), 1) << crashAt;
        EXPECT_TRUE(o.completePanel->activeSelf()) << crashAt;
        EXPECT_FALSE(o.failPanel->activeSelf()) << crashAt;
    }
}

TEST(Outcomes, AWinAfterACrashKeepsTheFailPanelAlone) {
    Outcomes o(3);
    o.mark("Building", "Untagged", 10);
    o.w.run(2.6);
    ASSERT_TRUE(o.failPanel->activeSelf());
    o.outcome->LevelSuccess();
    // Longer than the three seconds a win waits before its panel, so the complete panel had its
    // chance to open.
    o.w.run(3.5);
    EXPECT_TRUE(o.failPanel->activeSelf());
    EXPECT_FALSE(o.completePanel->activeSelf());
}

TEST(Outcomes, CoinsDisappear) {
    Outcomes o(0);
    GameObject& coin = o.mark("Coin", "Coin");
    o.w.run(0.6);
    EXPECT_FALSE(coin.activeSelf());
    // A coin is touched like an obstacle but must not count as a crash.
    EXPECT_EQ(o.w.log->count("blast"), 0);
}

TEST(Outcomes, MidLevelCutSceneHidesThePlaneAndItsEndPutsItAtTheNewPosition) {
    Outcomes o(2);
    Mode2Levels& e = o.record(o.director->mode3levels);
    GameObject& cut = o.hidden("CutScene3");
    GameObject& finishPoint = o.hidden("FinishPoint");
    GameObject& newPos = o.w->createObject("NewPosition");
    newPos.transform().setPosition(Vec3(500, 100, 0));
    e.cutScene = &cut;
    e.FinishPoint = &finishPoint;
    e.NewPosition = &newPos;
    GameObject& mark = o.mark("Mark", "CutScene");
    o.w.run(0.6);
    EXPECT_TRUE(cut.activeSelf());
    EXPECT_TRUE(finishPoint.activeSelf());
    EXPECT_FALSE(mark.activeSelf());
    EXPECT_FALSE(o.plane->activeSelf());
    GameObject& holder = o.w->createObject("CutSceneEnd");
    // No field of this component is set, so it has to find the cut-scene, the plane and the new
    // position by itself.
    holder.addComponent<CompleteLevel>().OnCutScene_Closed();
    EXPECT_FALSE(cut.activeSelf());
    EXPECT_TRUE(o.plane->activeSelf());
    // No frame has run since the plane came back, so its speed has not moved it and the position
    // can be compared exactly.
    EXPECT_EQ(o.plane->transform().position(), Vec3(500, 100, 0));
}

TEST(Outcomes, ClosingCutSceneThenLevelSuccessWins) {
    Outcomes o(1);
    Mode2Levels& e = o.record(o.director->mode2levels);
    GameObject& level = o.w->createObject("Level");
    GameObject& cut = o.hidden("Closing");
    e.Level = &level;
    e.cutScene = &cut;
    GameObject& mark = o.mark("Finish2", "Finish2");
    o.w.run(0.6);
    EXPECT_TRUE(cut.activeSelf());
    EXPECT_FALSE(o.plane->activeSelf());
    // The cut-scene's end event.
    auto& end = cut.addComponent<CompleteLevel>();
    // The mark that started the cut-scene is handed over here, and Level_Success switches it off.
    end.collider = &mark;
    end.Level_Success();
    EXPECT_FALSE(mark.activeSelf());
    EXPECT_TRUE(o.plane->activeSelf());
    EXPECT_TRUE(DidaHandler::iswin);
    // Just over the three seconds between a win and its panel. The level and the unlock index of
    // mode 2 both go from 0 to 1 with it.
    o.w.run(3.1);
    EXPECT_TRUE(o.completePanel->activeSelf());
    EXPECT_EQ(o.w->store().getInt("Mode2_Level"), 1);
    EXPECT_EQ(o.w->store().getInt("Mode2_unlocked"), 1);
}

TEST(Outcomes, DropZoneShowsItsLastChildAndHidesThePlane) {
    Outcomes o(0);
    GameObject& zone = o.mark("Zone", "DropZone");
    GameObject* kids[3];
    for (int i = 0; i < 3; ++i) {
        // The children are added in this order, so Child2 is the last one and the only one that
        // may show.
        kids[i] = &o.w->createObject("Child" + std::to_string(i), &zone.transform());
        kids[i]->setActive(false);
    }
    o.w.run(0.6);
    EXPECT_FALSE(kids[0]->activeSelf());
    EXPECT_FALSE(kids[1]->activeSelf());
    EXPECT_TRUE(kids[2]->activeSelf());
    EXPECT_FALSE(o.plane->activeSelf());
}

TEST(Outcomes, LevelCompleteVolumeOpensThePanelAndSavesNothing) {
    Outcomes o(0);
    GameObject& volume = o.mark("Volume", "Checkpoint");
    // Here the volume's own component opens the panel. The tag is none of those the other tests
    // use for a crash, a coin or a finish.
    volume.getComponent<BoxCollider>()->isTrigger = true;
    volume.addComponent<LevelComplete>().GameCompletePanel = o.completePanel;
    o.w.run(0.6);
    EXPECT_TRUE(o.completePanel->activeSelf());
    // Counting the entries catches any extra key that a completion would save, whatever its name.
    EXPECT_TRUE(o.w->store().entries().size() <= 2);  // "Mode" and "ButtonControls" only
    EXPECT_EQ(o.w->store().getInt("Level"), 0);
}

TEST(Outcomes, WaitAndPrintCompletesWithoutAWinAndResetsBalloons) {
    Outcomes o(0);
    o.w->store().setInt("Baloon", 3);
    o.director->wait();
    EXPECT_EQ(o.w.log->count("Hello345456"), 1);
    // The completion comes one second after the call: still closed at 0.9 s, open at 1.1 s.
    o.w.run(0.9);
    EXPECT_FALSE(o.completePanel->activeSelf());
    o.w.run(0.2);
    EXPECT_TRUE(o.completePanel->activeSelf());
    EXPECT_EQ(o.w->store().getInt("Baloon"), 0);
    // The level moves on even without a win, while the unlock index stays at 0.
    EXPECT_EQ(o.w->store().getInt("Level"), 1);
    EXPECT_EQ(o.w->store().getInt("unlocked"), 0);  // no win was pending
}

// Where the timed completion records a win: in modes 2 to 4 whenever the newest level is
// completed, in mode 1 only with a win pending.
TEST(Outcomes, WaitAndPrintOpensTheNextLevelWhereTheModeCountsItAsAWin) {
    struct Case {
        int mode;
        int saved, unlocked;
        bool pendingWin;
        int unlockedAfter, coins;
    };
    constexpr const char* kLevel[] = {"Level", "Mode2_Level", "Mode3_Level", "Mode4_Level"};
    constexpr const char* kUnlock[] = {"unlocked", "Mode2_unlocked", "Mode3_unlocked", "Mode4_unlocked"};
    // Saved level equal to the unlock index means the newest level: 3 and 3 become an unlock of 4
    // and 1000 coins. Replaying level 2 with 4 unlocked pays nothing and unlocks nothing. At 30
    // and 30 the list has ended, so the unlock index stays at 30, again without coins.
    for (const Case& c : {Case{0, 3, 3, true, 4, 1000}, Case{3, 4, 4, false, 5, 1000}, Case{1, 0, 0, false, 1, 1000},
                          Case{3, 2, 4, false, 4, 0}, Case{3, 30, 30, false, 30, 0}}) {
        Outcomes o(c.mode);
        o.w->store().setInt(kLevel[c.mode], c.saved);
        o.w->store().setInt(kUnlock[c.mode], c.unlocked);
        // The flag is static, so each case writes it rather than rely on what the case before
        // left.
        DidaHandler::iswin = c.pendingWin;
        o.director->wait();
        o.w.run(1.1);
        EXPECT_TRUE(o.completePanel->activeSelf()) << c.mode;
        // The level key rises by one in each case, even from 30 to 31, while unlocking and coins
        // depend on the win.
        EXPECT_EQ(o.w->store().getInt(kLevel[c.mode]), c.saved + 1) << c.mode;
        EXPECT_EQ(o.w->store().getInt(kUnlock[c.mode]), c.unlockedAfter) << c.mode << " " << c.saved;
        EXPECT_EQ(o.w->store().getInt("TotalEarning"), c.coins) << c.mode << " " << c.saved;
    }
}

}  // namespace
}  // namespace sky
