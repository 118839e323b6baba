// The menu's handlers, the level lists and the plane selection screen in a world: the mode
// table, the coin displays, the shown-counter, locks and markers by child position (also
// past the end of a list), the play operations, stepping through planes, the lock one frame
// late, buying, and the tilt settings.
#include <gtest/gtest.h>

#include "engine/mesh_renderer.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/progression/level_selection.h"
#include "game/progression/player_selection.h"
#include "game/shell/main_menu_handler.h"
#include "game/shell/tilt_settings.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Returns false both when the object is missing and when it or a parent is inactive, so only a
// true result proves that the path exists.
bool activeAt(World& w, const std::string& path) {
    GameObject* o = w.find(path);
    return o && o->activeInHierarchy();
}

struct MenuScene {
    test::TestWorld w;
    // The saved values go into the store before the scene loads, so that the menu's start code
    // finds them. The short run lets the first frames pass before a test looks at anything.
    explicit MenuScene(const std::vector<std::pair<const char*, int>>& saved = {}) {
        for (auto& [k, v] : saved) w->store().setInt(k, v);
        EXPECT_TRUE(w->scenes().loadScene("MainAeroPlane"));
        w.run(0.05);
    }
    // Modes and levels count from zero here and from one in the object names: button(0, 29) gives
    // "Canvas/LevelSelection1/Level30".
    std::string button(int mode, int level) const {
        return "Canvas/LevelSelection" + std::to_string(mode + 1) + "/Level" + std::to_string(level + 1);
    }
    // A level is open only if its button can be pressed and its Lock child is off, so a list that
    // updates just one of the two fails. The pointers are not checked: mode and level must name an
    // existing button.
    bool open(int mode, int level) {
        Button* b = w->find(button(mode, level))->getComponent<Button>();
        return b->interactable && !w->find(button(mode, level) + "/Lock")->activeSelf();
    }
    bool marked(int mode, int level) { return w->find(button(mode, level) + "/Selected")->activeSelf(); }
    // Collects the index of each button whose Selected child is on. Comparing the result with a
    // one-element vector proves both where the marker is and that no second one was left behind.
    std::vector<int> markers(int mode) {
        std::vector<int> out;
        for (int i = 0; i < 30; ++i)
            if (marked(mode, i)) out.push_back(i);
        return out;
    }
    int openCount(int mode) {
        int n = 0;
        // open() gives a bool, which adds 1 for an open level and 0 for a locked one.
        for (int i = 0; i < 30; ++i) n += open(mode, i);
        return n;
    }
};

TEST(MainMenu, ModePlayOpensTheSavedModesPanelAndLeavesOthersForUnknownModes) {
    struct Case {
        int mode;
        int panel;  // -1: none changes
    };
    // Modes 0 to 3 each have a list of their own. 7 and -1 lie on either side of that range and
    // must change nothing.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, -1}, Case{-1, -1}}) {
        MenuScene m;
        EXPECT_EQ(m.w->store().getInt("Mode"), 1) << "every entry into the menu saves mode 2";
        m.w->find("Canvas/LevelSelection2")->setActive(true);  // a panel on screen before
        // This has to come after the load, because entering the menu has just written 1 to the
        // same key and would replace a value handed to the constructor.
        m.w->store().setInt("Mode", c.mode);
        MainMenuHandler::instance->ModePlay();
        // For an unknown mode the one active list must still be number 1, opened by hand above.
        // For a known mode only its own list may be active, so the hand-opened one has to close
        // unless the mode is 1.
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(activeAt(*m.w, "Canvas/LevelSelection" + std::to_string(p + 1)), c.panel < 0 ? p == 1 : p == c.panel)
                << c.mode << " panel " << p;
        EXPECT_TRUE(activeAt(*m.w, "Canvas/MainMenu")) << "ModePlay leaves the main panel alone";
    }
}

TEST(MainMenu, PlayOpensModeOneWhateverTheModeAndTheCoinDisplaysDifferInTheirSpace) {
    MenuScene m({{"TotalEarning", 1500}});
    // Mode 3 would open the fourth list through ModePlay, so the first list appearing after the
    // click shows that the Play button does not look at the saved mode.
    m.w->store().setInt("Mode", 3);
    m.w->ui().click("Canvas/MainMenu/PlayButton");
    EXPECT_TRUE(activeAt(*m.w, "Canvas/LevelSelection1"));
    EXPECT_FALSE(activeAt(*m.w, "Canvas/MainMenu"));
    EXPECT_EQ(m.w->find("Canvas/MainMenu/Coins")->getComponent<Text>()->text(), "$1500");
    // The reward adds 500: the saved 1500 becomes 2000.
    MainMenuHandler::instance->AddCoins_Menu();
    m.w.run(0.05);
    // The main panel is closed by now, yet its text must show the new sum as well, so the update
    // may not depend on the panel being on screen. This display has no space after the dollar
    // sign, while the lists have one.
    EXPECT_EQ(m.w->find("Canvas/MainMenu/Coins")->getComponent<Text>()->text(), "$2000");
    EXPECT_EQ(m.w->find("Canvas/LevelSelection1/Coins")->getComponent<Text>()->text(), "$ 2000");
    EXPECT_EQ(m.w->find("Canvas/LevelSelection4/Coins")->getComponent<Text>()->text(), "$ 2000");
}

TEST(MainMenu, TheSettingsChoicesAndTheShownCounter) {
    MenuScene m;
    m.w->ui().click("Canvas/MainMenu/SettingsButton");
    ASSERT_TRUE(activeAt(*m.w, "Canvas/SettingPanel"));
    m.w->ui().click("Canvas/SettingPanel/Tilt");
    // The default of -1 tells a written 0 apart from a key that was never saved.
    EXPECT_EQ(m.w->store().getInt("ButtonControls", -1), 0);
    m.w->ui().click("Canvas/SettingPanel/Buttons");
    EXPECT_EQ(m.w->store().getInt("ButtonControls"), 1);
    m.w->ui().click("Canvas/SettingPanel/SoundOff");
    EXPECT_FALSE(activeAt(*m.w, "SoundController"));
    m.w->ui().click("Canvas/SettingPanel/SoundOn");
    EXPECT_TRUE(activeAt(*m.w, "SoundController"));
    m.w->ui().click("Canvas/SettingPanel/Close");
    EXPECT_FALSE(activeAt(*m.w, "Canvas/SettingPanel"));
    // The first list counts its showings.
    EXPECT_EQ(m.w->store().getInt("Levelpref"), 0);
    // Opening the list through Play raises the counter by one, to 1 and then 2; loading the scene
    // alone left it at 0. Back returns to the main panel, so that the second round starts where
    // the first did.
    for (int i = 1; i <= 2; ++i) {
        m.w->ui().click("Canvas/MainMenu/PlayButton");
        EXPECT_EQ(m.w->store().getInt("Levelpref"), i);
        m.w->ui().click("Canvas/LevelSelection1/Back");
        EXPECT_TRUE(activeAt(*m.w, "Canvas/MainMenu"));
    }
}

// With nothing saved, the unlock index of each list reads as 0, which opens button 0 alone and
// puts the marker on it. Labels count from one, so index 29 reads "Mission 30".
TEST(LevelLists, AFreshInstallOpensTheFirstLevelOfEachListLabelledFromMissionOne) {
    MenuScene m;
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(m.openCount(mode), 1) << mode;
        EXPECT_TRUE(m.open(mode, 0));
        EXPECT_EQ(m.markers(mode), std::vector<int>{0});
        EXPECT_EQ(m.w->find(m.button(mode, 0) + "/Label")->getComponent<Text>()->text(), "Mission 1");
        EXPECT_EQ(m.w->find(m.button(mode, 29) + "/Label")->getComponent<Text>()->text(), "Mission 30");
    }
}

TEST(LevelLists, UnlockIndicesOpenUpToThemAndPastTheEndMarkTheLastButton) {
    // An unlock index u opens buttons 0 to u, so 3 gives four open levels. 29 is the last real
    // index, and 30 and 45 lie past the end of the 30 buttons.
    MenuScene m({{"Mode3_unlocked", 3}, {"unlocked", 30}, {"Mode2_unlocked", 45}, {"Mode4_unlocked", 29}});
    EXPECT_EQ(m.openCount(2), 4);
    EXPECT_TRUE(m.open(2, 3));
    EXPECT_FALSE(m.open(2, 4));
    EXPECT_EQ(m.markers(2), std::vector<int>{3});
    // Saved values 30, 45 and 29 all lead to the same picture: 30 open buttons and the marker on
    // index 29.
    for (int mode : {0, 1, 3}) {
        EXPECT_EQ(m.openCount(mode), 30) << mode;
        EXPECT_EQ(m.markers(mode), std::vector<int>{29}) << mode;
    }
    // The manager keeps the numbers as they were saved. Only the buttons and the marker stop at
    // the end of the list.
    auto* levels = ZebLevelSelectionManager::instance.get();
    EXPECT_EQ(levels->UnlockLevelNo, 30);
    EXPECT_EQ(levels->Mode2_UnlockLevelNo, 45);
    // A rewarded unlock past the end still counts on, and the list stays whole.
    m.w->store().setInt("Mode", 1);
    // Mode 1 is the second list, so its key goes from 45 to 46 while the marker stays on the last
    // button.
    levels->Unlocl_levels();
    EXPECT_EQ(m.w->store().getInt("Mode2_unlocked"), 46);
    EXPECT_EQ(m.markers(1), std::vector<int>{29});
}

TEST(LevelLists, TheRewardGoesToTheSavedModeAndRefreshesEveryListClearingPicks) {
    struct Case {
        int mode;
        const char* key;
    };
    // Mode 9 has no list, so its key is null and the reward must not reach any of the four unlock
    // keys.
    for (const Case c : {Case{1, "Mode2_unlocked"}, Case{2, "Mode3_unlocked"}, Case{0, "unlocked"}, Case{9, nullptr}}) {
        MenuScene m;
        m.w->ui().click(m.button(0, 0));  // a pick in mode 1's list
        // Plants a second marker in a list the reward does not belong to. The check for exactly
        // one marker in each list fails unless the refresh clears it.
        m.w->find(m.button(3, 5) + "/Selected")->setActive(true);
        m.w->store().setInt("Mode", c.mode);
        ZebLevelSelectionManager::instance->Unlocl_levels();
        // The null test in the condition comes first because comparing a std::string with a null
        // pointer is undefined. With a null key, all four values must read 0.
        for (const char* key : {"unlocked", "Mode2_unlocked", "Mode3_unlocked", "Mode4_unlocked"})
            EXPECT_EQ(m.w->store().getInt(key), c.key && std::string(key) == c.key ? 1 : 0) << c.mode << key;
        for (int mode = 0; mode < 4; ++mode) {
            // The expected unlock index: 1 for the rewarded list and 0 for the others. An index of
            // u means u + 1 open levels.
            const int u = c.key && mode == (c.mode) ? 1 : 0;
            EXPECT_EQ(m.markers(mode), std::vector<int>{u}) << c.mode << " list " << mode;
            EXPECT_EQ(m.openCount(mode), u + 1);
        }
        // The click on the first level had set a pick. The refresh has to drop it, or the next
        // play would use it in place of the new unlock index.
        EXPECT_FALSE(ZebLevelSelectionManager::instance->isclickLevel);
    }
}

TEST(LevelLists, PlaySavesThePickedOrTheUnlockedLevelAndTheFirstPlayStartsAtZero) {
    MenuScene m({{"unlocked", 5}, {"Mode4_unlocked", 2}});
    auto* levels = ZebLevelSelectionManager::instance.get();
    KeyValueStore& store = m.w->store();
    // A pick is saved at once and moves the marker from the unlock index 5 to 2, before any play.
    levels->selectedLevel(2);
    EXPECT_EQ(store.getInt("Level"), 2);
    EXPECT_EQ(m.markers(0), std::vector<int>{2});
    // The key firstattemplevel is still missing, so this play counts as the first: it replaces the
    // picked 2 with 0 and then writes 1 to that key.
    levels->play_LevelSelection();
    EXPECT_EQ(store.getInt("Level"), 0) << "the very first play";
    EXPECT_EQ(store.getInt("firstattemplevel"), 1);
    EXPECT_TRUE(activeAt(*m.w, "Canvas/LoadingPanel"));
    // The first play is over and the pick of level 2 no longer counts, so the unlock index 5 is
    // saved.
    levels->play_LevelSelection();
    EXPECT_EQ(store.getInt("Level"), 5) << "no pick: the unlock index";
    // With the first play behind it, a pick is kept: 4 is saved and not the unlock index 5.
    levels->selectedLevel(4);
    levels->play_LevelSelection();
    EXPECT_EQ(store.getInt("Level"), 4);
    // One flag for all lists: a pick in mode 1, play in mode 4 keeps mode 4's level key.
    store.setInt("Mode4_Level", 7);
    levels->selectedLevel(1);
    // 7 differs from both the pick, 1, and mode 4's unlock index, 2, so finding it unchanged shows
    // that neither was written.
    levels->Mode4_play_LevelSelection();
    EXPECT_EQ(store.getInt("Mode4_Level"), 7);
}

TEST(LevelLists, ModeFoursFirstPlayWritesItsLine) {
    MenuScene m;
    ZebLevelSelectionManager::instance->Mode4_play_LevelSelection();
    EXPECT_EQ(m.w.log->count("helo0o"), 1);
    // The count covers the whole log, so staying at 1 means that the second play wrote no further
    // line.
    ZebLevelSelectionManager::instance->Mode4_play_LevelSelection();
    EXPECT_EQ(m.w.log->count("helo0o"), 1);
}

// A plane selection screen of `planes` planes built in a bare world.
struct Screen {
    test::TestWorld w;
    ZebPlayerSelection* screen = nullptr;
    std::vector<GameObject*> planes;
    GameObject *play, *lock, *buy, *video, *notice;
    Text *coins, *price;
    // Builds the screen from plain objects. The saved values are stored first, so that the
    // component already finds them when it wakes.
    Screen(int count, const std::vector<std::pair<const char*, int>>& saved = {}) {
        for (auto& [k, v] : saved) w->store().setInt(k, v);
        GameObject& holder = w->createObject("Holder");
        holder.setActive(false);  // fields first, as a scene sets them, then creation
        screen = &holder.addComponent<ZebPlayerSelection>();
        for (int i = 0; i < count; ++i) {
            planes.push_back(&w->createObject("Plane" + std::to_string(i)));
            screen->PlayerList.push_back(planes.back());
            // The price is 1000 times the index, so a test can work it out: plane 2 costs 2000,
            // and plane 0 costs nothing.
            screen->PlayersPrice.push_back(1000 * i);
        }
        play = &w->createObject("Play");
        lock = &w->createObject("Lock");
        buy = &w->createObject("Buy");
        video = &w->createObject("Video");
        notice = &w->createObject("Notice");
        notice->setActive(false);
        coins = &w->createObject("Coins").addComponent<Text>();
        price = &w->createObject("Price").addComponent<Text>();
        screen->playButton = play;
        screen->Lock = lock;
        screen->BuyButton = buy;
        screen->RewardButton = video;
        screen->insuficientCash = notice;
        screen->totalEarningTxt = coins;
        screen->PlayerPrice = price;
        // Waking the holder starts the component, so each field it needs must be set above this
        // line. The frame after it runs the first update.
        holder.setActive(true);
        w->frame(1.0f / 60);
    }
    // Gives the index of the one active plane, or -2 when none or several are active. A test that
    // expects an index therefore also checks that the other planes are hidden.
    int shown() const {
        int on = -1, n = 0;
        for (size_t i = 0; i < planes.size(); ++i)
            if (planes[i]->activeSelf()) on = static_cast<int>(i), ++n;
        return n == 1 ? on : -2;
    }
};

TEST(PlaneSelection, FourPlanesStepForwardAndBackStoppingAtBothEnds) {
    Screen s(4);
    std::vector<int> forward, back;
    // The comma joins the step and the record into one loop body. The fourth step has nowhere to
    // go: forward ends in 3, 3 and back in 0, 0.
    for (int i = 0; i < 4; ++i) s.screen->NextPlayer(), forward.push_back(s.shown());
    for (int i = 0; i < 4; ++i) s.screen->Previousplayer(), back.push_back(s.shown());
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(back, (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(s.w.log->count("the current player index is3"), 2);
}

TEST(PlaneSelection, TheSavedPlaneShowsAndTheFirstStepGoesFromTheStartOfTheList) {
    Screen s(6, {{"Player", 3}});
    EXPECT_EQ(s.shown(), 3);
    EXPECT_EQ(s.price->text(), "Free") << "unlocked for good: it costs the player nothing";
    // Stepping counts from 0 and not from the saved plane: the result is 0 + 1 = 1, where 3 + 1
    // would give 4.
    s.screen->NextPlayer();
    EXPECT_EQ(s.shown(), 1);
    // A saved plane outside the list shows the first one.
    Screen bad(6, {{"Player", 40}});
    EXPECT_EQ(bad.shown(), 0);
    // The index is static and so shared by both screens alive here. It is read through the class
    // after the second one has started.
    EXPECT_EQ(ZebPlayerSelection::activeObjectIdx, 0);
}

TEST(PlaneSelection, PlanesSixAndSevenStayLockedAndTheLockShowsOneFrameLate) {
    Screen s(8);
    // No frame runs between these steps, so the buttons still show what was worked out for plane
    // 0.
    for (int i = 0; i < 6; ++i) s.screen->NextPlayer();
    ASSERT_EQ(s.shown(), 6);
    EXPECT_TRUE(s.play->activeSelf()) << "the display still has the last frame's lock state";
    s.w->frame(1.0f / 60);
    EXPECT_TRUE(s.play->activeSelf());
    // A lock state found in one frame reaches the buttons in the next, so hiding Play takes two
    // frames after the step.
    s.w->frame(1.0f / 60);
    EXPECT_FALSE(s.play->activeSelf());
    EXPECT_TRUE(s.lock->activeSelf() && s.buy->activeSelf() && s.video->activeSelf());
    EXPECT_EQ(s.price->text(), "$6000");
    // Far more than the price of 6000, so the refusal below comes from the plane and not from a
    // lack of coins.
    s.w->store().setInt("EarnCoins", 100000);
    s.screen->ShowDialogs();
    EXPECT_TRUE(s.notice->activeSelf());
    EXPECT_EQ(s.w.log->count("hello insu"), 1);
    EXPECT_EQ(s.w->store().getInt("EarnCoins"), 100000);
    // The reward must not unlock this plane: the Play that follows still ends in a refused
    // purchase, which raises the log count from 1 to 2.
    s.screen->GiveReward();
    s.screen->Play();  // locked: the purchase again
    EXPECT_EQ(s.w.log->count("hello insu"), 2);
    // The default of -1 shows that the key was never written; a default of 0 would look the same
    // as a saved plane 0.
    EXPECT_EQ(s.w->store().getInt("Player", -1), -1);
    s.screen->Wait();
    EXPECT_FALSE(s.notice->activeSelf());
}

TEST(PlaneSelection, BuyingPaysFromEarnCoinsOnlyForALockedFlaggedPlane) {
    struct Case {
        int plane;
        int earnCoins;
        int flag;
        bool bought;
    };
    // Plane 2 costs 2000: 5000 coins leave 3000, 1999 are one short, and a flag of 1 means there
    // is nothing to buy. Plane 0 is refused even with its flag at 0. Plane 5 takes exactly the
    // 5000 there are and leaves 0.
    for (const Case c : {Case{2, 5000, 0, true}, Case{2, 1999, 0, false}, Case{2, 5000, 1, false},
                         Case{0, 5000, 0, false}, Case{5, 5000, 0, true}}) {
        Screen s(8, {{"TotalEarning", 9000}});
        for (int i = 0; i < c.plane; ++i) s.screen->NextPlayer();
        // Planes count from zero and their flag keys from one, so plane 2 uses "Player3". No frame
        // runs before ShowDialogs, so the purchase has to read the flag and the coins from the
        // store itself.
        s.w->store().setInt("Player" + std::to_string(c.plane + 1), c.flag);
        s.w->store().setInt("EarnCoins", c.earnCoins);
        s.screen->ShowDialogs();
        EXPECT_EQ(s.w->store().getInt("EarnCoins"), c.bought ? c.earnCoins - 1000 * c.plane : c.earnCoins) << c.plane;
        EXPECT_EQ(s.w->store().getInt("Player" + std::to_string(c.plane + 1)), c.bought ? 1 : c.flag) << c.plane;
        EXPECT_EQ(s.notice->activeSelf(), !c.bought) << c.plane;
        // 9000 would cover each price in the table, so its staying the same shows that purchases
        // do not draw on it.
        EXPECT_EQ(s.w->store().getInt("TotalEarning"), 9000);
    }
}

TEST(PlaneSelection, ThePriceSaysWhatThePlaneCostsThePlayer) {
    Screen s(8);
    s.screen->NextPlayer();
    s.screen->NextPlayer();
    EXPECT_EQ(s.price->text(), "Free");
    // A flagged plane still locked shows its price, and "Free" from the frame it is bought.
    s.w->store().setInt("Player3", 0);
    // The key "Player3" belongs to plane 2, the one on show. The frame lets the display pick up
    // the changed flag.
    s.w->frame(1.0f / 60);
    EXPECT_EQ(s.price->text(), "$2000");
    s.w->store().setInt("EarnCoins", 5000);
    s.screen->ShowDialogs();
    s.w->frame(1.0f / 60);
    EXPECT_EQ(s.price->text(), "Free");
    for (int i = 0; i < 5; ++i) s.screen->NextPlayer();
    // Read without a frame in between, so the step itself must refresh the price. 2 + 5 = 7, and
    // plane 7 costs 7000.
    EXPECT_EQ(s.price->text(), "$7000");
}

TEST(PlaneSelection, PlaySavesTheShownPlaneAndTheGiftAddsAHundred) {
    Screen s(8, {{"TotalEarning", 50}});
    s.screen->NextPlayer();
    s.screen->NextPlayer();
    s.w->frame(1.0f / 60);
    s.screen->Play();
    EXPECT_EQ(s.w->store().getInt("Player"), 2);
    EXPECT_EQ(s.w.log->count("Player selected :2"), 1);
    s.screen->Freecash();
    EXPECT_EQ(s.w->store().getInt("TotalEarning"), 150);
    // The gift writes the bare number at once: 50 + 100 = 150. The next frame's display then
    // writes it again with the dollar sign and a space.
    EXPECT_EQ(s.coins->text(), "150");
    s.w->frame(1.0f / 60);
    EXPECT_EQ(s.coins->text(), "$ 150");
    // The call works with both arguments null and adds another 100, from 150 to 250.
    s.screen->increasetext(nullptr, nullptr);
    EXPECT_EQ(s.w->store().getInt("TotalEarning"), 250);
    // EnableMenu toggles the object it is given.
    s.screen->EnableMenu(s.notice);
    EXPECT_TRUE(s.notice->activeSelf());
    // The same object reached by name: it was switched on just above, so this toggle hides it
    // again.
    s.screen->EnableMenuAt("Notice");
    EXPECT_FALSE(s.notice->activeSelf());
    EXPECT_EQ(ZebPlayerSelection::Instance(), s.screen);
}

TEST(PlaneSelection, TheScreenSetsVolumeSpeedAndSleepAndItsBackButtonLoadsTheMenuAtOnce) {
    test::TestWorld w;
    // Volume and speed start at values the screen has to change; a time scale of 0 is what a
    // paused game would leave behind.
    w->app().masterVolume = 0.2f;
    w->time().timeScale = 0.0f;
    ASSERT_TRUE(w->scenes().loadScene("PlaneSelection"));
    w.run(0.05);
    EXPECT_EQ(w->app().masterVolume, 1.0f);
    EXPECT_EQ(w->time().timeScale, 1.0f);
    EXPECT_EQ(w->app().sleepTimeout, Application::kNeverSleep);
    w->ui().click("Canvas/Back");
    // A single frame is all the load may take, so a delay before the menu would fail here.
    w->frame(1.0f / 60);
    EXPECT_EQ(w->scenes().activeName(), "MainAeroPlane");
}

TEST(PlaneLivery, TheSavedPlaneNamesTheMeshAndOtherValuesShowTheFirst) {
    struct Case {
        int saved;
        const char* mesh;
    };
    // With 8 meshes the valid indices are 0 to 7. 8 is the first one past the end, and -3 lies
    // below the start.
    for (const Case c : {Case{0, "plane_0"}, Case{7, "plane_7"}, Case{8, "plane_0"}, Case{-3, "plane_0"}})
        EXPECT_EQ(PlaneLivery::meshFor(c.saved, 8), c.mesh) << c.saved;
    test::TestWorld w;
    w->store().setInt("Player", 6);
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w.run(0.05);
    EXPECT_TRUE(activeAt(*w, "MenuPlane"));
    EXPECT_EQ(w->find("MenuPlane")->getComponent<MeshRenderer>()->mesh, "plane_6");
}

TEST(TiltSettings, SensitivityScalesTheTiltAxesAndInvertFlipsPitch) {
    struct Case {
        int percent;  // 0: absent
        int invert;
        float roll, pitch;
        float wantRoll, wantPitch;
    };
    // The percentage scales both axes and the result stops at 1: 200 turns a roll of 0.8 into 1.6,
    // cut to 1.0. The percentage has limits too: 999 acts as 200 and -5 as 50. With invert on, 150
    // takes a pitch of 0.4 to 0.6 and then to -0.6.
    const std::vector<Case> cases = {
        {0, 0, 0.4f, -0.2f, 0.4f, -0.2f},    {50, 0, 0.4f, -0.2f, 0.2f, -0.1f},
        {200, 0, 0.8f, -0.2f, 1.0f, -0.4f},  {150, 1, 0.2f, 0.4f, 0.3f, -0.6f},
        {999, 0, 0.3f, 0.3f, 0.6f, 0.6f},    {-5, 0, 0.3f, 0.3f, 0.15f, 0.15f},
    };
    for (const Case& c : cases) {
        test::TestWorld w;
        // 0 leaves the key out of the store, which tests the default: the axes come back
        // unchanged, as at 100 percent.
        if (c.percent) w->store().setInt(tilt::kSensitivityKey, c.percent);
        w->store().setInt(tilt::kInvertPitchKey, c.invert);
        // apply() writes its results into its arguments, so it gets copies and the case keeps its
        // input.
        float roll = c.roll, pitch = c.pitch;
        tilt::apply(w->store(), roll, pitch);
        EXPECT_NEAR(roll, c.wantRoll, 1e-6f) << c.percent;
        EXPECT_NEAR(pitch, c.wantPitch, 1e-6f) << c.percent;
    }
}

}  // namespace
}  // namespace sky
