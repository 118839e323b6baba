// The menu, the level lists, the plane selection screen and the consent step as a player
// meets them in the skyward program: scripts, the dump and the store.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

const std::string kGameTestDevice = "A3F1C9E27B4D08561E9F2C7A5B3D1E04";  // the menu scene's setting

using Outcome = test::ProgramOutcome;
using test::slurp;

struct MenuCli : test::ProgramTest {
    nlohmann::json dump;
    MenuCli() : ProgramTest("menu-cli") {}

    std::string file(const std::string& name, const std::string& text) const { return test::quoted(write(name, text)); }
    // A headless run with a script and a dump, which is read into `dump`.
    Outcome play(const std::string& args, const std::string& script, double seconds) {
        Outcome r = run(data() + " --headless " + args + " --script " + file("s.txt", script) + " --seconds " +
                        std::to_string(seconds) + " --dump '" + (dir / "w.json").string() + "'");
        dump = nlohmann::json::parse(slurp(dir / "w.json"), nullptr, false);
        return r;
    }
    int pref(const std::string& key) { return std::stoi(run(data() + " prefs get " + key).out); }
    const nlohmann::json* object(const std::string& path) const {
        if (!dump.is_object()) return nullptr;
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return &o;
        return nullptr;
    }
    bool active(const std::string& path) const {
        const nlohmann::json* o = object(path);
        return o && (*o)["activeInHierarchy"].get<bool>();
    }
    int count(const std::string& path) const {
        int n = 0;
        for (const auto& o : dump["objects"]) n += o["path"] == path;
        return n;
    }
};

size_t occurrences(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// From the gate into level 1 of mode 1 and home again, starting at `t`; returns the end time.
std::string roundTrip(double t) {
    std::ostringstream s;
    s << t << " click Canvas/MainMenu/Mode1\n"
      << t + 0.2 << " click Canvas/LevelSelection1/Level1\n"
      << t + 0.4 << " click Canvas/LevelSelection1/Play\n"
      << t + 7.0 << " click Canvas/PauseButton\n"
      << t + 7.5 << " click Canvas/PausePanel/HomeButton\n"
      << t + 7.8 << " close-ad\n";  // the interstitial the way home offers, if one was ready
    return s.str();
}

TEST_F(MenuCli, SoundOffSilencesTheOneMusicObjectAndTwoTripsToALevelLeaveItAlone) {
    // The player closes the first scene's app-open ad, which holds the gate while it is up.
    const std::string script = "7.5 close-ad\n"
                               "11.5 click Canvas/MainMenu/SettingsButton\n"
                               "12 click Canvas/SettingPanel/SoundOff\n"
                               "12.5 click Canvas/SettingPanel/Close\n" +
                               roundTrip(13) + roundTrip(27);
    Outcome r = play("", script, 43);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("no live on-screen control"), std::string::npos) << r.err;
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_EQ(pref("Level"), 0);  // played twice, never won
    EXPECT_EQ(count("SoundController"), 1);
    EXPECT_FALSE(active("SoundController"));

    // With the sound left on: one object, playing, after the same trips.
    std::filesystem::remove_all(dir / "data");
    r = play("", "7.5 close-ad\n" + roundTrip(11.5) + roundTrip(25.5) + "41 click Canvas/MainMenu/SettingsButton\n", 42);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(count("SoundController"), 1);
    EXPECT_TRUE(active("SoundController"));
    // The switch of the third menu reaches the surviving object.
    std::filesystem::remove_all(dir / "data");
    r = play("",
             "7.5 close-ad\n" + roundTrip(11.5) +
                 "26 click Canvas/MainMenu/SettingsButton\n26.5 click Canvas/SettingPanel/SoundOff\n",
             27);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("no live on-screen control"), std::string::npos) << r.err;
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_EQ(count("SoundController"), 1);
    EXPECT_FALSE(active("SoundController"));
}

TEST_F(MenuCli, RewardedCoinsPayFiveHundredPerRewardAndNothingWithoutAManagerOrAVideo) {
    struct Case {
        std::string args;
        std::string profile;
        int coins;
    };
    const std::vector<Case> cases = {
        {"", R"({"fillRate": 1})", 500},
        {"", R"({"fillRate": 1, "rewardOrder": "rewardTwice"})", 1000},
        {"", R"({"fillRate": 1, "rewardOrder": "rewardMissing"})", 0},
        {"", R"({"fillRate": 0})", 0},
        {"--scene MainAeroPlane", R"({"fillRate": 1})", 0},  // the gate holds the manager
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        const double at = c.args.empty() ? 11.0 : 1.0;
        std::ostringstream script;
        // The player first closes the first scene's app-open ad, which holds the gate while up.
        if (c.args.empty()) script << "7.5 close-ad\n";
        script << at << " click Canvas/MainMenu/RewardedCoins\n";
        Outcome r = play(c.args + " --ads-profile " + file("a.json", c.profile), script.str(), at + 20);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dump["store"].value("TotalEarning", 0), c.coins) << c.profile << " " << c.args;
        EXPECT_EQ(object("Canvas/MainMenu/Coins")->at("text"), "$" + std::to_string(c.coins)) << c.profile;
    }
}

TEST_F(MenuCli, TheLevelListsShowEachModesWinsWithLocksMarkersAndLabels) {
    for (int mode = 0; mode < 4; ++mode) {
        std::filesystem::remove_all(dir / "data");
        run(data() + " prefs set Mode " + std::to_string(mode));
        // The autopilot flies and wins the level, so the lists are checked against what the game
        // itself saves and not against keys set by hand.
        Outcome won = run(data() + " --headless --scene AircraftPropeller4Axis --autopilot");
        ASSERT_EQ(won.code, 0) << "mode " << mode + 1 << " level 1 was not won\n" << won.err;
        Outcome r = play("--scene MainAeroPlane", "", 0.2);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dump["store"]["TotalEarning"], 1000);
        for (int list = 0; list < 4; ++list) {
            // `mode` counts from 0 and the panels from 1. With mode 2, LevelSelection3 has levels
            // 1 and 2 open, the marker on 2 and locks on 3 to 30, while the other three lists have
            // just level 1 open.
            const std::string panel = "Canvas/LevelSelection" + std::to_string(list + 1) + "/Level";
            const int open = list == mode ? 2 : 1;  // the win opened the second level of its mode
            for (int i = 1; i <= 30; ++i) {
                const std::string b = panel + std::to_string(i);
                // ASSERT ends the test here because the lines below dereference the pointer. They
                // read activeSelf, an object's own flag, so Lock and Selected can be judged even
                // while the panel above them is hidden.
                ASSERT_TRUE(object(b)) << b;
                EXPECT_EQ(object(b)->at("interactable").get<bool>(), i <= open) << b;
                EXPECT_EQ(object(b + "/Lock")->at("activeSelf").get<bool>(), i > open) << b;
                EXPECT_EQ(object(b + "/Selected")->at("activeSelf").get<bool>(), i == open) << b;
                EXPECT_EQ(object(b + "/Label")->at("text"), "Mission " + std::to_string(i)) << b;
            }
        }
    }
}

TEST_F(MenuCli, ARewardedLevelGoesToTheSavedModeEvenOnTheModeOnePanel) {
    struct Case {
        std::string script;
        const char* key;
        const char* opened;  // the button the reward opened
        const char* shut;    // a button that stays locked
    };
    const std::vector<Case> cases = {
        // Entering the menu saved mode 2; the Landings list's own button keeps it.
        {"11 click Canvas/MainMenu/Mode2\n11.5 click Canvas/LevelSelection2/UnlockVideo\n", "Mode2_unlocked",
         "Canvas/LevelSelection2/Level2", "Canvas/LevelSelection1/Level2"},
        // Play opens the mode-1 list and chooses mode 1, so the video opens a level of that list.
        {"11 click Canvas/MainMenu/PlayButton\n11.5 click Canvas/LevelSelection1/UnlockVideo\n", "unlocked",
         "Canvas/LevelSelection1/Level2", "Canvas/LevelSelection2/Level2"},
        {"11 click Canvas/MainMenu/Mode3\n11.5 click Canvas/LevelSelection3/UnlockVideo\n", "Mode3_unlocked",
         "Canvas/LevelSelection3/Level2", "Canvas/LevelSelection2/Level2"},
        {"11 click Canvas/MainMenu/Mode1\n11.5 click Canvas/LevelSelection1/UnlockVideo\n", "unlocked",
         "Canvas/LevelSelection1/Level2", "Canvas/LevelSelection2/Level2"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        // The player first closes the first scene's app-open ad, which holds the gate while up.
        Outcome r = play("--ads-profile " + file("a.json", R"({"fillRate": 1})"), "7.5 close-ad\n" + c.script, 30);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dump["store"].value(c.key, 0), 1) << c.key;
        EXPECT_TRUE(object(c.opened)->at("interactable").get<bool>()) << c.opened;
        EXPECT_TRUE(object(std::string(c.opened) + "/Selected")->at("activeSelf").get<bool>()) << c.opened;
        EXPECT_FALSE(object(c.shut)->at("interactable").get<bool>()) << c.shut;
    }
}

TEST_F(MenuCli, ThePlayButtonsListIsTheModeThatIsFlown) {
    // The menu's Play shows the Missions list; its Play flies a mission, not the mode the
    // menu's entry saved (mode 2, whose mini-map would show).
    Outcome r = play("", "7.5 close-ad\n11 click Canvas/MainMenu/PlayButton\n11.5 click Canvas/LevelSelection1/Play\n", 19);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(dump["scene"], "AircraftPropeller4Axis");
    EXPECT_EQ(dump["store"]["Mode"], 0);
    EXPECT_TRUE(active("Mode1"));
    EXPECT_FALSE(active("Mode2"));
    EXPECT_FALSE(active("Canvas/MiniMap"));
}

// The plane selection screen with eight planes, written by the shell scenes' tool beside the
// shipped one (which has six): the rules for planes from index 6 on.
std::string eightPlanes() {
    return "'" + (std::filesystem::path(SKY_SOURCE_DIR) / "tests/fixtures/scenes/PlaneSelectionEightPlanes.json").string() +
           "'";
}

TEST_F(MenuCli, ThePlaneSelectionScreenStepsLocksBuysAndSavesThePlane) {
    // A fresh install opens on plane 0 with the play button; the flags are written.
    Outcome r = play("--scene " + eightPlanes(), "", 0.2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(active("Showroom/Plane0"));
    for (int i = 1; i < 8; ++i) EXPECT_FALSE(active("Showroom/Plane" + std::to_string(i)));
    EXPECT_TRUE(active("Canvas/Play"));
    EXPECT_FALSE(active("Canvas/Lock"));
    EXPECT_EQ(object("Canvas/Price")->at("text"), "Free");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(dump["store"]["Player" + std::to_string(i)], 1);

    // Out to plane 7, which is always locked: buying refuses; then back to plane 2 and fly it.
    std::ostringstream s;
    for (int i = 0; i < 8; ++i) s << 0.5 + 0.1 * i << " click Canvas/Next\n";
    s << "1.5 click Canvas/Buy\n1.6 click Canvas/Play\n";
    r = play("--scene " + eightPlanes(), s.str(), 1.7);
    EXPECT_TRUE(active("Showroom/Plane7"));
    EXPECT_TRUE(active("Canvas/Lock") && active("Canvas/Buy") && active("Canvas/Video"));
    EXPECT_FALSE(active("Canvas/Play"));
    EXPECT_FALSE(active("Canvas/Chosen"));
    EXPECT_TRUE(active("Canvas/InsufficientCash"));
    EXPECT_EQ(object("Canvas/Price")->at("text"), "$12000");
    EXPECT_EQ(occurrences(r.out, "hello insu"), 1u);  // Play had gone with the lock
    EXPECT_NE(r.out.find("the current player index is7"), std::string::npos);

    s << "2 click Canvas/InsufficientCash/Ok\n";
    for (int i = 0; i < 5; ++i) s << 2.1 + 0.1 * i << " click Canvas/Previous\n";
    s << "3 click Canvas/Play\n3.5 click Canvas/Back\n";
    r = play("--scene " + eightPlanes(), s.str(), 4);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Player selected :2"), std::string::npos) << r.out;
    EXPECT_EQ(pref("Player"), 2);
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_EQ(object("MenuPlane")->at("mesh"), "plane_2");

    // The saved plane shows again; one forward step then shows plane 1.
    run(data() + " prefs set Player 3");
    r = play("--scene " + eightPlanes(), "0.5 click Canvas/Next\n", 0.2);
    EXPECT_TRUE(active("Showroom/Plane3"));
    r = play("--scene " + eightPlanes(), "0.5 click Canvas/Next\n", 0.7);
    EXPECT_TRUE(active("Showroom/Plane1"));
    EXPECT_FALSE(active("Showroom/Plane3"));
}

TEST_F(MenuCli, EveryShippedPlaneIsFreeToFlyAndTheChosenOneIsMarkedAndOnTheMenu) {
    // The shipped list: six planes, each one shown with "Free" and the play button, never a
    // lock, a buy or a video button; a fresh install's plane 0 carries the mark.
    std::ostringstream s;
    for (int i = 0; i < 6; ++i) s << 0.5 + 0.5 * i << " click Canvas/Next\n";
    for (int shown = 0; shown < 6; ++shown) {
        Outcome r = play("--scene PlaneSelection", s.str(), 0.3 + 0.5 * shown);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string plane = "Showroom/Plane" + std::to_string(shown);
        EXPECT_TRUE(active(plane)) << plane;
        EXPECT_EQ(object("Canvas/Price")->at("text"), "Free") << plane;
        EXPECT_TRUE(active("Canvas/Play")) << plane;
        EXPECT_FALSE(active("Canvas/Lock") || active("Canvas/Buy") || active("Canvas/Video")) << plane;
        EXPECT_EQ(active("Canvas/Chosen"), shown == 0) << plane;
    }
    EXPECT_EQ(count("Showroom/Plane6"), 0) << "no plane that cannot be had";

    // "Fly this plane" on plane 4: the mark moves to it, and the menu's plane is that plane.
    const std::string fly = "0.5 click Canvas/Next\n0.6 click Canvas/Next\n0.7 click Canvas/Next\n"
                            "0.8 click Canvas/Next\n1 click Canvas/Play\n";
    Outcome r = play("--scene PlaneSelection", fly, 0.95);
    EXPECT_TRUE(active("Showroom/Plane4"));
    EXPECT_FALSE(active("Canvas/Chosen")) << "not chosen yet";
    r = play("--scene PlaneSelection", fly, 1.2);
    EXPECT_TRUE(active("Canvas/Chosen"));
    EXPECT_EQ(object("Canvas/Chosen/Label")->at("text"), "Your plane");
    r = play("--scene PlaneSelection", fly + "1.5 click Canvas/Back\n", 2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_EQ(object("MenuPlane")->at("mesh"), "plane_4");
    // Back on the screen it opens on that plane, marked.
    r = play("--scene PlaneSelection", "", 0.2);
    EXPECT_TRUE(active("Showroom/Plane4"));
    EXPECT_TRUE(active("Canvas/Chosen"));
}

TEST_F(MenuCli, TheMenuReachesThePlanesAndTheChosenPlaneFliesInTheLevel) {
    run(data() + " prefs set Player 4");
    Outcome r = play("--scene MainAeroPlane", "0.5 click Canvas/MainMenu/PlanesButton\n", 0.6);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dump["scene"], "PlaneSelection");
    EXPECT_TRUE(active("Showroom/Plane4"));
    for (int mode = 0; mode < 4; ++mode) {
        run(data() + " prefs set Mode " + std::to_string(mode));
        r = play("--scene AircraftPropeller4Axis", "", 0.5);
        ASSERT_EQ(r.code, 0) << r.err;
        // The modes need not use the same plane object, so those that are not active are passed
        // over. An active() that is true also means that object() finds the path and its pointer
        // can be used.
        for (const char* plane : {"Player1", "Player2", "Player3"})
            if (active(plane)) EXPECT_EQ(object(plane)->at("mesh"), "plane_4") << mode << " " << plane;
    }
}

TEST_F(MenuCli, OutsidePagesOpenTheirAddressesAndExitQuitsWithTheStoreIntact) {
    run(data() + " prefs set TotalEarning 700");
    // The 600 seconds are a limit that should not be reached. No at 1.2 has to keep the game
    // running for the second ExitButton click, and Yes at 2 has to end it, which the check on
    // unscaled time confirms.
    Outcome r = play("--scene MainAeroPlane",
                     "0.5 click Canvas/MainMenu/SettingsButton\n"
                     "0.6 click Canvas/SettingPanel/Privacy\n0.7 click Canvas/SettingPanel/RateUs\n"
                     "0.8 click Canvas/SettingPanel/MoreApps\n0.9 click Canvas/SettingPanel/Close\n"
                     "1 click Canvas/MainMenu/ExitButton\n1.2 click Canvas/ExitPanel/No\n"
                     "1.5 click Canvas/MainMenu/ExitButton\n2 click Canvas/ExitPanel/Yes\n",
                     600);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("open URL https://skyward.example/privacy"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("open URL https://skyward.example/store/skyward"), std::string::npos);
    EXPECT_NE(r.out.find("open URL https://skyward.example/store/developer"), std::string::npos);
    EXPECT_LT(dump["time"]["unscaled"].get<double>(), 2.5);  // quit right after Yes
    // An empty error output shows that the tool reads the store without complaint after the quit.
    // The test never sets Mode itself: opening the menu saved 1, which is mode 2 counted from 0.
    EXPECT_EQ(run(data() + " prefs dump").err, "");
    EXPECT_EQ(pref("TotalEarning"), 700);
    EXPECT_EQ(pref("Mode"), 1);
}

TEST_F(MenuCli, TiltSettingsAreSavedUnderTheirOwnKeys) {
    Outcome r = play("--scene MainAeroPlane",
                     "0.5 click Canvas/MainMenu/SettingsButton\n0.6 click Canvas/SettingPanel/SensitivityUp\n"
                     "0.7 click Canvas/SettingPanel/SensitivityUp\n0.8 click Canvas/SettingPanel/InvertPitch\n",
                     1);
    ASSERT_EQ(r.code, 0) << r.err;
    // Two clicks up from a fresh store must give 150, kept as a whole percentage, and the labels
    // must show the same values as the store.
    EXPECT_EQ(dump["store"]["TiltSensitivity"], 150);
    EXPECT_EQ(dump["store"]["InvertPitch"], 1);
    EXPECT_EQ(object("Canvas/SettingPanel/Sensitivity")->at("text"), "Tilt sensitivity 150%");
    EXPECT_EQ(object("Canvas/SettingPanel/InvertPitch/Label")->at("text"), "Invert pitch: on");
}

TEST_F(MenuCli, TheSettingsShowTheirStateAndKeepItAcrossRestarts) {
    const std::string panel = "Canvas/SettingPanel/";
    auto marked = [&](const std::string& button) { return active(panel + button + "/Mark"); };
    // First run: sound off, tilt, invert pitch, sensitivity two steps up.
    Outcome r = play("--scene MainAeroPlane",
                     "0.5 click Canvas/MainMenu/SettingsButton\n0.6 click Canvas/SettingPanel/SoundOff\n"
                     "0.7 click Canvas/SettingPanel/Tilt\n0.8 click Canvas/SettingPanel/InvertPitch\n"
                     "0.9 click Canvas/SettingPanel/SensitivityUp\n1.0 click Canvas/SettingPanel/SensitivityUp\n",
                     1.2);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(marked("SoundOff"));
    EXPECT_FALSE(marked("SoundOn"));
    EXPECT_TRUE(dump["sound"]["muted"].get<bool>());
    EXPECT_EQ(dump["store"]["Sound"], 0);

    // Second run on the same data: the panel opens showing what was left, the music stays off.
    r = play("--scene MainAeroPlane", "0.5 click Canvas/MainMenu/SettingsButton\n", 1);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(marked("SoundOff"));
    EXPECT_FALSE(marked("SoundOn"));
    EXPECT_TRUE(marked("Tilt"));
    EXPECT_FALSE(marked("Buttons"));
    EXPECT_EQ(object(panel + "SensitivitySlider")->at("value"), 150);
    EXPECT_EQ(object(panel + "Sensitivity")->at("text"), "Tilt sensitivity 150%");
    EXPECT_EQ(object(panel + "InvertPitch/Label")->at("text"), "Invert pitch: on");
    EXPECT_TRUE(dump["sound"]["muted"].get<bool>());
    EXPECT_FALSE(active("SoundController"));

    // Turned back, the third run shows the other sides and plays the music.
    r = play("--scene MainAeroPlane",
             "0.5 click Canvas/MainMenu/SettingsButton\n0.6 click Canvas/SettingPanel/SoundOn\n"
             "0.7 click Canvas/SettingPanel/Buttons\n0.8 click Canvas/SettingPanel/InvertPitch\n"
             "0.9 click Canvas/SettingPanel/SensitivityDown\n",
             1);
    ASSERT_EQ(r.code, 0) << r.err;
    r = play("--scene MainAeroPlane", "0.5 click Canvas/MainMenu/SettingsButton\n", 1);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(marked("SoundOn"));
    EXPECT_FALSE(marked("SoundOff"));
    EXPECT_TRUE(marked("Buttons"));
    EXPECT_FALSE(marked("Tilt"));
    EXPECT_EQ(object(panel + "SensitivitySlider")->at("value"), 125);
    EXPECT_EQ(object(panel + "InvertPitch/Label")->at("text"), "Invert pitch: off");
    EXPECT_FALSE(dump["sound"]["muted"].get<bool>());
    EXPECT_TRUE(active("SoundController"));
}

TEST_F(MenuCli, TheConsentStepInEachStateAndTheScriptsAnswer) {
    struct Case {
        std::string profile;
        std::string script;
        bool formOnScreen;
        int key;  // -1: absent
        std::vector<std::string> lines;
    };
    const std::string debugDevice = R"("deviceId": ")" + kGameTestDevice + "\"";
    const std::vector<Case> cases = {
        {"{" + debugDevice + "}", "", true, 1, {"OnLoadConsentForm run"}},
        {"{" + debugDevice + "}", "5 consent accept\n", false, 1, {"OnShowForm run", " Consent Obtained ///"}},
        {R"({"geography": "EEA"})", "5 consent dismiss\n", true, 1, {"OnShowForm run"}},
        {"{}", "", false, 1, {"OnLoadConsentForm run"}},
        {R"({"status": "unknown"})", "", false, -1, {"Error On Geting Consent Unknown"}},
        {R"({"geography": "EEA", "formAvailable": false})", "", false, -1, {"OnConsentInfoUpdated run"}},
        {R"({"geography": "EEA", "errors": {"update": ["Service busy"]}})", "", false, -1,
         {"Error On OnConsentInfoUpdated", "code 1: Service busy"}},
        {R"({"geography": "EEA", "errors": {"load": ["Bad form"]}})", "", false, -1, {"Error On OnLoadConsentForm"}},
        {R"({"geography": "EEA", "errors": {"show": ["No window"]}})", "", false, 1, {"Error On OnShowForm"}},
    };
    // The consent step runs in the first scene, before the gate's ten seconds are up.
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        Outcome r = play("--consent-profile " + file("c.json", c.profile), c.script, 9);
        ASSERT_EQ(r.code, 0) << c.profile << "\n" << r.err;
        bool shown = false;
        for (const auto& o : dump["overlays"]) shown |= o["kind"] == "consent";
        EXPECT_EQ(shown, c.formOnScreen) << c.profile << " " << c.script;
        EXPECT_EQ(dump["consent"]["formShowing"].get<bool>(), c.formOnScreen) << c.profile;
        EXPECT_EQ(dump["store"].value("GDPRConsentAd", -1), c.key) << c.profile << " " << c.script;
        for (const auto& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << c.profile << ": " << line;
        EXPECT_EQ(r.out.find("Call ConsentInfoUpdate"), r.out.rfind("Call ConsentInfoUpdate")) << "one run";
    }
    // The answer outlives the run: next time no form, and the menu's button asks again.
    std::filesystem::remove_all(dir / "data");
    const std::string profile = file("c.json", "{" + debugDevice + "}");
    play("--consent-profile " + profile, "5 consent decline\n", 9);
    EXPECT_EQ(dump["consent"]["answer"], "declined");
    Outcome r = play("--consent-profile " + profile, "", 13);
    for (const auto& o : dump["overlays"]) EXPECT_NE(o["kind"], "consent");
    EXPECT_NE(r.out.find(" Consent Obtained ///"), std::string::npos);
    r = play("--consent-profile " + profile,
             "7.5 close-ad\n12 click Canvas/MainMenu/SettingsButton\n12.2 click Canvas/SettingPanel/Consent\n", 14);
    EXPECT_EQ(dump["consent"]["formShowing"], true);
    EXPECT_EQ(dump["store"]["GDPRConsentAd"], 1);
}

// ---- a full-screen ad suspends the game ---------------------------------------------------

TEST_F(MenuCli, ARewardedVideoOnTheMenuHoldsTheIdleCountAndNoInterstitialIsAskedForMeanwhile) {
    const std::string ads = "--ads-profile " + file("a.json", R"({"fillRate": 1})");
    // The first scene's app-open ad closed at 7.5, the menu from about 10.5, the video
    // (15 s) from 11 to 26.
    const std::string script = "7.5 close-ad\n11 click Canvas/MainMenu/RewardedCoins\n";
    Outcome r = play(ads, script, 20);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(dump["time"]["suspended"].get<bool>());
    EXPECT_NEAR(dump["time"]["suspendedSeconds"].get<double>(), 0.5 + 9.0, 0.1);
    EXPECT_NEAR(dump["time"]["scaled"].get<double>(), 20.0 - 9.5, 0.1) << "game time stands still";
    bool video = false;
    for (const auto& o : dump["overlays"]) video |= o["kind"] == "rewarded";
    EXPECT_TRUE(video);
    EXPECT_FALSE(active("Canvas/IdleWarning")) << "the idle count stands still under the video";

    // 12.5 s after the video: the count went on from the half second before it, so the
    // warning has run for 2 s.
    r = play(ads, script, 38.5);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(dump["time"]["suspended"].get<bool>());
    EXPECT_EQ(dump["store"].value("TotalEarning", 0), 500);
    ASSERT_TRUE(active("Canvas/IdleWarning"));
    EXPECT_EQ(object("Canvas/IdleWarning/Text")->at("text"), "SHOWING AD IN 3");
    EXPECT_NEAR(object("Canvas/IdleWarning/Fill")->at("fillAmount").get<double>(), 2.0 / 6.0, 0.05);
    EXPECT_EQ(r.out.find("GG >> AppLovin:iad:Showcall"), std::string::npos) << "no interstitial mid-video";
    EXPECT_EQ(r.err.find("FailedToShow"), std::string::npos);
}

TEST_F(MenuCli, TheFirstLaunchsAppOpenAdHoldsTheGateAndNoAppOpenAdFollowsAnInterstitial) {
    const std::string ads = "--ads-profile " + file("a.json", R"({"fillRate": 1})");
    // Up from 7 s: the gate's ten seconds stand still under it.
    Outcome r = play(ads, "", 11.5);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dump["scene"], "Boot");
    EXPECT_TRUE(dump["time"]["suspended"].get<bool>());
    EXPECT_NEAR(dump["time"]["scaled"].get<double>(), 7.0, 0.05);
    // Closed at 8: the menu comes three seconds of game time later, never under the ad.
    r = play(ads, "8 close-ad\n", 10.9);
    EXPECT_EQ(dump["scene"], "Boot");
    r = play(ads, "8 close-ad\n", 11.1);
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_TRUE(dump["overlays"].is_array());
    for (const auto& o : dump["overlays"]) EXPECT_FALSE(o["fullScreen"].get<bool>()) << o.dump();

    // On the menu, 17 s without a touch bring an interstitial (5 s, from about 28 to 33);
    // when it closes the game gets its focus back and no app-open ad follows.
    r = play(ads, "8 close-ad\n", 45);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(occurrences(r.out, "GG >> AppLovin:iad:Displayed"), 1u);
    EXPECT_EQ(occurrences(r.out, "GG >> AppLovin:iad:Closed"), 1u);
    EXPECT_EQ(occurrences(r.out, "GG >> AppLovin:AppOpen:Showcall"), 1u) << "only the first scene's";
    EXPECT_EQ(occurrences(r.out, "GG >> AppLovin:AppOpen:WillDisplay"), 1u);
    EXPECT_NEAR(dump["time"]["suspendedSeconds"].get<double>(), 1.0 + 5.0, 0.1);
    EXPECT_FALSE(dump["time"]["suspended"].get<bool>());
}

TEST_F(MenuCli, TheInterstitialOfTheResumeButtonHoldsTheFlightWhereItWas) {
    const std::string args = "--ads-profile " + file("a.json", R"({"fillRate": 1})");
    // Into level 1 of mode 1; the pause panel's Resume at 22.5 offers an interstitial (5 s).
    const std::string script = "7.5 close-ad\n11.5 click Canvas/MainMenu/Mode1\n12 click Canvas/LevelSelection1/Level1\n"
                               "12.5 click Canvas/LevelSelection1/Play\n22 click Canvas/PauseButton\n"
                               "22.5 click Canvas/PausePanel/ResumeButton\n";
    auto plane = [&] {
        for (const auto& o : dump["objects"])
            if (o["tag"] == "Player" && o["activeInHierarchy"].get<bool>() && o.contains("velocity"))
                return o["position"];
        return nlohmann::json();
    };
    Outcome r = play(args, script, 23);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(dump["scene"], "AircraftPropeller4Axis");
    ASSERT_TRUE(dump["time"]["suspended"].get<bool>());
    const nlohmann::json at23 = plane(), scaled = dump["time"]["scaled"];
    ASSERT_FALSE(at23.is_null());
    r = play(args, script, 27);
    EXPECT_TRUE(dump["time"]["suspended"].get<bool>());
    EXPECT_EQ(plane(), at23) << "the flight stands still under the ad";
    EXPECT_EQ(dump["time"]["scaled"], scaled);
    // The ad closes by itself at 27.5; the flight goes on from where it was.
    r = play(args, script, 28.5);
    EXPECT_FALSE(dump["time"]["suspended"].get<bool>());
    EXPECT_NE(plane(), at23);
    EXPECT_NEAR(dump["time"]["scaled"].get<double>(), scaled.get<double>() + 1.0, 0.05);
}

TEST_F(MenuCli, InTheEeaTheConsentFormComesBeforeAnyFullScreenAd) {
    const std::string args = "--ads-profile " + file("a.json", R"({"fillRate": 1})") + " --consent-profile " +
                             file("c.json", R"({"deviceId": ")" + kGameTestDevice + "\"}");
    // Unanswered: the form stays, the gate waits, the app-open ad is held back.
    Outcome r = play(args, "", 14);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dump["scene"], "Boot");
    EXPECT_TRUE(dump["consent"]["formShowing"].get<bool>());
    EXPECT_FALSE(dump["time"]["suspended"].get<bool>()) << "the form is no ad: the game runs under it";
    EXPECT_NE(r.out.find("PreScene: waiting for the consent answer"), std::string::npos);
    EXPECT_EQ(r.out.find("GG >> AppLovin:AppOpen:Showcall"), std::string::npos);
    EXPECT_EQ(r.out.find("WillDisplay"), std::string::npos);

    // Answered at 12: the app-open ad held back comes, and the gate waits for it.
    r = play(args, "12 consent accept\n", 13);
    EXPECT_EQ(dump["consent"]["answer"], "accepted");
    EXPECT_EQ(dump["scene"], "Boot");
    ASSERT_EQ(dump["overlays"].size(), 1u);
    EXPECT_EQ(dump["overlays"][0]["kind"], "app_open");
    EXPECT_TRUE(dump["time"]["suspended"].get<bool>());
    const size_t shown = r.out.find("GG >> AppLovin:AppOpen:WillDisplay");
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(r.out.find("OnShowForm run"), shown) << "the answer first";
    r = play(args, "12 consent accept\n13 close-ad\n", 15);
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
    EXPECT_EQ(dump["store"]["GDPRConsentAd"], 1);
    for (const auto& o : dump["overlays"]) EXPECT_NE(o["kind"], "consent") << "answered once";
}

TEST_F(MenuCli, ATapOnTheConsentFormCountsAsATouchAndAnAdWaitsForItsAnswer) {
    const std::string args = "--ads-profile " + file("a.json", R"({"fillRate": 1})") + " --consent-profile " +
                             file("c.json", R"({"deviceId": ")" + kGameTestDevice + "\"}");
    // Menu from about 10.5 (answered at 5 in the first scene, the app-open ad closed at 7.5);
    // the settings' Ad consent button brings the form back at about 12.
    const std::string toForm = "5 consent accept\n7.5 close-ad\n11 click Canvas/MainMenu/SettingsButton\n"
                               "11.2 click Canvas/SettingPanel/Consent\n11.4 click Canvas/SettingPanel/Close\n";
    Outcome r = play(args, toForm, 20);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(dump["consent"]["formShowing"].get<bool>());
    // The idle count runs on under the form; the tap that answers it starts it again: 2.5 s
    // later no warning, where 13 s without a touch would show it.
    r = play(args, toForm + "21 consent decline\n", 23.5);
    EXPECT_FALSE(dump["consent"]["formShowing"].get<bool>());
    EXPECT_EQ(dump["consent"]["answer"], "declined");
    EXPECT_FALSE(active("Canvas/IdleWarning"));
    r = play(args, toForm, 23.5);
    EXPECT_TRUE(active("Canvas/IdleWarning")) << "without the tap";
    // Left unanswered, the idle interstitial at 17 s waits for the answer instead of covering it.
    r = play(args, toForm, 29);
    EXPECT_NE(r.out.find("GG >> AppLovin:iad:WaitingForConsent"), std::string::npos);
    EXPECT_EQ(r.out.find("GG >> AppLovin:iad:WillDisplay"), std::string::npos);
    EXPECT_TRUE(dump["consent"]["formShowing"].get<bool>());
}

TEST_F(MenuCli, BadConsentProfilesAndScriptLinesExitWithTwoAndSayWhy) {
    struct Case {
        std::string args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--consent-profile '" + (dir / "none.json").string() + "'", "none.json: cannot be read"},
        {"--consent-profile " + file("p1.json", R"({"geography": "mars"})"), "'geography': expected \"EEA\" or \"other\""},
        {"--consent-profile " + file("p2.json", R"({"geograpy": "EEA"})"), "'geograpy': unknown key"},
        {"--consent-profile " + file("p3.json", R"({"errors": {"load": [1]}})"), "'errors.load': expected error texts"},
        {"--consent-profile " + file("p4.json", "{\"status\": "), "not valid JSON"},
        {"--consent-profile", "option --consent-profile needs a value"},
        {"--script " + file("b1.txt", "1 consent maybe\n"), "b1.txt:1: consent needs accept, decline or dismiss"},
        {"--script " + file("b2.txt", "1 consent\n"), "b2.txt:1: consent needs accept, decline or dismiss"},
        {"--script " + file("b3.txt", "1 consent accept now\n"), "b3.txt:1: consent needs accept, decline or dismiss"},
    };
    for (const Case& c : cases) {
        // The case's arguments go last, so the bare --consent-profile has nothing after it that
        // could be taken as its value.
        Outcome r = run(data() + " --headless --seconds 1 " + c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << " said: " << r.err;
    }
    // An answer with no form on screen is a clear line at run time, not a failure.
    Outcome r = play("--scene MainAeroPlane", "0.5 consent accept\n", 1);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("input script line 1: consent accept: no consent form on screen (its Accept button was not pressed)"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace sky
