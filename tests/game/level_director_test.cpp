// The level director: the plane per mode, labels and layouts of every saved level, the
// special layouts, mode 2's mini-map and mode 4's slider, the control panel, and the
// saved keys of GameLevelComplete.
#include <gtest/gtest.h>

#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/equipment/auto_cam.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/typing_style.h"
#include "support/test_world.h"

namespace sky {
namespace {

// A small gameplay scene built in code: every reference the director reads.
struct Director {
    test::TestWorld w;
    // Null until `build` has run; `build` is meant to be called once per Director, before anything
    // else is read.
    DidaHandler* d = nullptr;
    GameObject* holder = nullptr;

    // The world owns the object; the reference is only borrowed. `active` sets the object's own
    // switch, so a child made active under an inactive parent is still not live.
    GameObject& make(const std::string& name, bool active = true, GameObject* parent = nullptr) {
        GameObject& o = w->createObject(name, parent ? &parent->transform() : nullptr);
        o.setActive(active);
        return o;
    }
    // The components are added while the plane is on, then it is switched off, so a plane found
    // active later was switched on by the director. Gravity is off because the tests compare its
    // position with the start point exactly.
    GameObject& plane(const std::string& name) {
        GameObject& p = make(name, false);
        p.setActive(true);
        p.addComponent<RigidBody>().useGravity = false;
        p.addComponent<AeroplaneController>();
        p.setActive(false);
        return p;
    }

    // Builds in the order a scene load would: saved keys first, then a director on an inactive
    // holder, then its references. Only when these are filled in is the holder switched on and one
    // frame run. Activating it earlier would let the director start with empty references.
    void build(int mode, int levelKey, const char* key) {
        w->store().setInt("Mode", mode);
        w->store().setInt(key, levelKey);
        holder = &make("Director", false);
        d = &holder->addComponent<DidaHandler>();
        // The mode roots begin inactive, so the one found live was opened by the director. The
        // conditional below picks which field receives the root.
        for (int m = 0; m < 4; ++m) {
            GameObject& root = make("Mode" + std::to_string(m + 1), false);
            (m == 0 ? d->Mode1 : m == 1 ? d->Mode2 : m == 2 ? d->Mode3 : d->Mode4) = &root;
        }
        // Each layout carries its index in its name, objective, sky and spawn position, so a wrong
        // pick shows up: spawn 7 stands at x = 700 and goes with "sky7".
        for (int i = 0; i < 16; ++i) {
            Level level;
            level.Levelobj = &make("L" + std::to_string(i), false, d->Mode1.get());
            d->AllObjectives.push_back(level);
            d->objectives.push_back("objective " + std::to_string(i));
            d->otherskybox.push_back("sky" + std::to_string(i));
            GameObject& spawn = make("Spawn" + std::to_string(i));
            spawn.transform().setPosition(Vec3(float(i) * 100.0f, 200.0f, 0.0f));
            d->PlayerSpawnPiont.push_back(&spawn);
        }
        // Fills one of the three record lists, which share a type. The starts lie 50 apart in z,
        // so neighbouring levels cannot be confused by position.
        auto records = [&](std::vector<Mode2Levels>& list, GameObject* root, int n, const std::string& prefix) {
            for (int i = 0; i < n; ++i) {
                Mode2Levels e;
                e.LevelObjective = prefix + " objective " + std::to_string(i);
                e.Level = &make(prefix + "Level" + std::to_string(i), false, root);
                GameObject& start = make(prefix + "Start" + std::to_string(i));
                start.transform().setPosition(Vec3(0.0f, 300.0f, float(i) * 50.0f));
                e.Startpoint = &start;
                list.push_back(e);
            }
        };
        records(d->mode2levels, d->Mode2.get(), 6, "m2");
        records(d->mode3levels, d->Mode3.get(), 5, "m3");
        records(d->mode4levels, d->Mode4.get(), 5, "m4");
        d->Player1 = &plane("Player1");
        d->Player2 = &plane("Player2");
        d->Player3 = &plane("Player3");
        // The targets are on themselves but sit under inactive planes, so they become live
        // together with their plane.
        d->Player1_target = &make("Player1_target", true, d->Player1.get());
        d->Player2_target = &make("Player2_target", true, d->Player2.get());
        d->Player3_target = &make("Player3_target", true, d->Player3.get());
        GameObject& cam = make("Camera");
        d->_autocam = &cam.addComponent<AutoCam>();
        d->Camera = &cam;
        d->LevelText = &make("LevelText").addComponent<Text>();
        d->earntextmissionsuccess = &make("Coins").addComponent<Text>();
        // The text object is on under a switched-off parent, so the typing component becomes live
        // only once the parent is shown.
        GameObject& parent = make("TypingParent", false);
        GameObject& typing = make("Typing", true, &parent);
        d->TypingText = &typing.addComponent<Text>();
        typing.addComponent<TypingStyle>();
        d->TypingText_Parent = &parent;
        for (int i = 0; i < 2; ++i) {
            GameObject& c = make("Control" + std::to_string(i));
            c.addComponent<Image>();
            d->ControlCanvas.push_back(&c);
        }
        // These begin hidden, so a test that finds one active knows the director showed it.
        d->firebutton = &make("Fire", false);
        d->MiniMap = &make("MiniMap", false);
        d->ControlPanel = &make("ControlPanel", false);
        d->ButtonsControl.push_back(&make("UP", false));
        d->_slider = &make("Slider").addComponent<Slider>();
        holder->setActive(true);
        // One frame covers both the director's start step and its first per-frame step; the tests
        // rely on the results of both.
        w->frame(1.0f / 60);
    }
    std::string label() const { return d->LevelText->text(); }
};

// `saved` is the stored level key, `layout` the index of the level object actually flown, and
// `label` the number the player sees.
struct ModeOneCase {
    int saved;
    int layout;
    const char* label;
};
void PrintTo(const ModeOneCase& c, std::ostream* os) { *os << "saved Level " << c.saved; }

class ModeOneLevels : public testing::TestWithParam<ModeOneCase> {};

// Follows one saved value through to its results: the layout index, the label, the live level, the
// plane at that layout's spawn, the sky and the log lines.
TEST_P(ModeOneLevels, LabelLayoutAndStartPoint) {
    const ModeOneCase c = GetParam();
    Director s;
    s.build(0, c.saved, "Level");
    EXPECT_EQ(s.d->currentLevel, c.layout);
    // The label has two spaces between the word and the number.
    EXPECT_EQ(s.label(), std::string("Level  ") + c.label);
    EXPECT_TRUE(s.d->Mode1->activeInHierarchy());
    EXPECT_TRUE(s.d->AllObjectives[c.layout].Levelobj->activeInHierarchy());
    EXPECT_EQ(s.d->Player.get(), s.d->Player1.get());
    EXPECT_TRUE(s.d->Player1->activeSelf());
    EXPECT_EQ(s.d->Player1->transform().position(), s.d->PlayerSpawnPiont[c.layout]->transform().position());
    // Placed with the plane, the rig then keeps its offset behind it.
    EXPECT_LT(glm::distance(s.d->Camera->transform().position(), s.d->PlayerSpawnPiont[c.layout]->transform().position()), 30.0f);
    EXPECT_EQ(s.w->renderSettings().skybox, "sky" + std::to_string(c.layout));
    // A count of exactly one also catches a level that is set up twice.
    EXPECT_EQ(s.w.log->count("playerdesert"), 1);
    EXPECT_EQ(s.w.log->count("current level is" + std::to_string(c.layout)), 1);
}

// The label is the saved value plus one, while the layout repeats. Up to 14 the two rows shown fly
// their own number; the rows from 15 to 28 fly the saved value less 13, so 20 gives layout 7 and
// 28 gives 15; 29 flies layout 13.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeOneLevels,
    testing::Values(ModeOneCase{0, 0, "1"}, ModeOneCase{14, 14, "15"}, ModeOneCase{15, 2, "16"},
                    ModeOneCase{16, 3, "17"}, ModeOneCase{20, 7, "21"}, ModeOneCase{21, 8, "22"},
                    ModeOneCase{28, 15, "29"}, ModeOneCase{29, 13, "30"},
                    // Past the end of mode 1 the last level is flown again.
                    ModeOneCase{30, 13, "30"}, ModeOneCase{57, 13, "30"}));

TEST(LevelDirector, SpecialLayouts) {
    // What a layout changes on top of the normal setup: the engine power, the fire button and
    // whether the on-screen controls are hidden.
    struct Case {
        int saved;
        float enginePower;
        bool fireButton;
        bool controlsHidden;
    };
    // The settings belong to the layout and not to the saved number. Saved 16 flies layout 3 and
    // must match saved 3; saved 21 flies layout 8 and must match saved 8. Saved 20 flies layout 7,
    // with the power of 60.
    for (Case c : {Case{0, 40, false, false}, Case{16, 40, false, true}, Case{3, 40, false, true},
                   Case{20, 60, false, false}, Case{21, 30, true, false}, Case{8, 30, true, false}}) {
        Director s;
        s.build(0, c.saved, "Level");
        auto* plane = s.d->Player1->getComponent<AeroplaneController>();
        EXPECT_EQ(plane->MaxEnginePower(), c.enginePower) << c.saved;
        EXPECT_EQ(s.d->firebutton->activeSelf(), c.fireButton) << c.saved;
        // Both the object and its image must agree, since either of them alone would be enough to
        // hide the control.
        for (auto& control : s.d->ControlCanvas) {
            EXPECT_EQ(control->activeSelf(), !c.controlsHidden) << c.saved;
            EXPECT_EQ(control->getComponent<Image>()->enabled(), !c.controlsHidden) << c.saved;
        }
    }
}

// The layout is the saved value modulo the length of the mode's list, and the label is still the
// saved value plus one. In mode 2, with six levels, 6 flies layout 0 and reads 7; in mode 4, with
// five, 12 flies layout 2 and reads 13.
TEST(LevelDirector, OtherModes) {
    struct Case {
        int mode;
        const char* key;
        int saved;
        int layout;
        const char* label;
        const char* plane;
    };
    for (Case c : {Case{1, "Mode2_Level", 6, 0, "7", "Player1"}, Case{1, "Mode2_Level", 5, 5, "6", "Player1"},
                   Case{2, "Mode3_Level", 7, 2, "8", "Player2"}, Case{3, "Mode4_Level", 12, 2, "13", "Player3"}}) {
        Director s;
        s.build(c.mode, c.saved, c.key);
        // The stored mode counts from 0, so 1 stands for the mode 2 list.
        const auto& list = c.mode == 1 ? s.d->mode2levels : c.mode == 2 ? s.d->mode3levels : s.d->mode4levels;
        EXPECT_EQ(s.d->currentLevel, c.layout);
        EXPECT_EQ(s.label(), std::string("Level  ") + c.label);
        EXPECT_EQ(s.d->Player->name(), c.plane);
        EXPECT_TRUE(list[c.layout].Level->activeInHierarchy());
        EXPECT_EQ(s.d->Player->transform().position(), list[c.layout].Startpoint->transform().position());
        // The mini-map started hidden and the slider is left as created, so the last checks also
        // prove that the other modes do not touch them. The camera must follow the target under
        // the chosen plane.
        EXPECT_EQ(s.d->MiniMap->activeSelf(), c.mode == 1);
        EXPECT_EQ(s.d->_slider->value(), c.mode == 3 ? 1.0f : 0.0f);
        EXPECT_EQ(s.d->_autocam->target.get(), c.mode == 3 ? s.d->Player3_target.get()
                                                : c.mode == 2 ? s.d->Player2_target.get()
                                                              : s.d->Player1_target.get());
    }
}

// Store and static flag are both set to tilt first, so the test passes only if the director itself
// turns them back to buttons.
TEST(LevelDirector, EveryLevelStartsInButtonSteering) {
    Director s;
    s.w->store().setInt("ButtonControls", 0);
    // A static member keeps its value from one test to the next in the same process, so it is set
    // here and not assumed.
    AeroplaneUserControl4Axis::Controls = false;
    s.build(0, 2, "Level");
    EXPECT_EQ(s.w->store().getInt("ButtonControls"), 1);
    EXPECT_TRUE(AeroplaneUserControl4Axis::Controls);
    EXPECT_TRUE(s.d->ButtonsControl[0]->activeSelf());  // shown by the per-frame step
    EXPECT_FALSE(DidaHandler::iswin);
    EXPECT_EQ(s.w->app().sleepTimeout, Application::kNeverSleep);
}

// Goes through the panel twice, once for each scheme. Opening it stops time, and choosing a scheme
// must save it, close the panel and start time again.
TEST(LevelDirector, ControlPanelSwitchesSchemeAndPauses) {
    Director s;
    s.build(0, 1, "Level");
    s.d->Settingbutton();
    EXPECT_EQ(s.w->time().timeScale, 0.0f);
    EXPECT_TRUE(s.d->ControlPanel->activeSelf());
    s.d->ControlsTilt();
    EXPECT_FALSE(AeroplaneUserControl4Axis::Controls);
    EXPECT_EQ(s.w->store().getInt("ButtonControls"), 0);
    EXPECT_FALSE(s.d->ControlPanel->activeSelf());
    EXPECT_EQ(s.w->time().timeScale, 1.0f);
    // Several frames pass here because the per-frame step is what shows the buttons; a single
    // check right after the choice would miss them coming back.
    s.w.run(0.1);
    EXPECT_FALSE(s.d->ButtonsControl[0]->activeSelf());  // no longer re-shown
    s.d->Settingbutton();
    s.d->ControlsButton();
    EXPECT_TRUE(AeroplaneUserControl4Axis::Controls);
    EXPECT_TRUE(s.d->ButtonsControl[0]->activeSelf());
    EXPECT_EQ(s.w->store().getInt("ButtonControls"), 1);
}

// The balance changes after the level has been set up, so the label must be refreshed by a later
// frame and not only filled in at the start.
TEST(LevelDirector, CoinLabelFollowsTheBalance) {
    Director s;
    s.build(0, 0, "Level");
    s.w->store().setInt("TotalEarning", 2500);
    s.w->frame(1.0f / 60);
    EXPECT_EQ(s.d->earntextmissionsuccess->text(), "2500");
}

// A finished level: the saved state before it, and the level key, unlock index and coins expected
// after it.
struct CompleteCase {
    const char* label;
    int mode;
    int level, unlocked;
    bool iswin;
    int levelAfter, unlockedAfter, coinsAfter;
};

class GameLevelComplete : public testing::TestWithParam<CompleteCase> {};

// Uses a bare director with no scene references and calls the method directly, so the store and
// `iswin` are the inputs that vary between the rows.
TEST_P(GameLevelComplete, PaysOnlyForTheNewestOpenLevel) {
    const CompleteCase c = GetParam();
    test::TestWorld w;
    // Indexed by the stored mode, 0 to 3; mode 1 uses the names without a prefix.
    static const char* levelKeys[] = {"Level", "Mode2_Level", "Mode3_Level", "Mode4_Level"};
    static const char* unlockKeys[] = {"unlocked", "Mode2_unlocked", "Mode3_unlocked", "Mode4_unlocked"};
    w->store().setInt("Mode", c.mode);
    w->store().setInt(levelKeys[c.mode], c.level);
    w->store().setInt(unlockKeys[c.mode], c.unlocked);
    w->store().setInt("TotalEarning", 100);
    GameObject& o = w->createObject("Director");
    auto& d = o.addComponent<DidaHandler>();
    // Set after the component is added, so that nothing done at its creation can replace the
    // case's value.
    DidaHandler::iswin = c.iswin;
    d.GameLevelComplete();
    EXPECT_EQ(w->store().getInt(levelKeys[c.mode]), c.levelAfter) << c.label;
    EXPECT_EQ(w->store().getInt(unlockKeys[c.mode]), c.unlockedAfter) << c.label;
    EXPECT_EQ(w->store().getInt("TotalEarning"), c.coinsAfter) << c.label;
    // Once a win has moved the unlock index, the flag must be down again, or the same win could
    // count twice. Rows that unlock nothing leave it unchecked.
    if (c.unlockedAfter != c.unlocked) {
        EXPECT_FALSE(DidaHandler::iswin) << c.label;
    }
}

void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.label; }

// The level key goes up by one in each of these rows. Only the newest level (4 with unlock index
// 4) also moves the index and pays 1000, and a replay (4 with 7) does not. Mode 1 needs `iswin` as
// well, while modes 3 and 4 pay without it. At 30 nothing more is unlocked or paid.
INSTANTIATE_TEST_SUITE_P(
    Table, GameLevelComplete,
    testing::Values(CompleteCase{"mode 1 newest won", 0, 4, 4, true, 5, 5, 1100},
                    CompleteCase{"mode 1 replay", 0, 4, 7, true, 5, 7, 100},
                    CompleteCase{"mode 1 not won", 0, 4, 4, false, 5, 4, 100},
                    CompleteCase{"mode 1 at 30", 0, 30, 30, true, 31, 30, 100},
                    CompleteCase{"mode 3 newest at 29", 2, 29, 29, false, 30, 30, 1100},
                    CompleteCase{"mode 3 at 30", 2, 30, 30, false, 31, 30, 100},
                    CompleteCase{"mode 2 replay", 1, 2, 5, false, 3, 5, 100},
                    CompleteCase{"mode 4 newest", 3, 0, 0, false, 1, 1, 1100}));

}  // namespace
}  // namespace sky
