// How a flight ends, as a player meets it in the skyward program: a script, the dump. The
// sea is ground outside the water zones; past the terrain's edge the "Turn back" warning
// counts down to a fail; the fail panel says why the flight ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "engine/math.h"
#include "support/test_world.h"

namespace sky {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct FlightCli : testing::Test {
    std::filesystem::path dir = test::freshTempDir("flight-cli");
    nlohmann::json dump;
    ~FlightCli() override { std::filesystem::remove_all(dir); }

    int run(const std::string& args) {
        std::string cmd = std::string("'") + SKY_BINARY + "' --data-dir '" + (dir / "data").string() + "' " + args +
                          " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void level(int mode, int level) {
        ASSERT_EQ(run("prefs set Mode " + std::to_string(mode)), 0);
        ASSERT_EQ(run("prefs set Level " + std::to_string(level)), 0);
    }
    // A headless run of `scene` with a script; the dump is read into `dump`.
    void play(const std::string& scene, const std::string& script, double seconds) {
        std::ofstream(dir / "s.txt") << script;
        ASSERT_EQ(run("--headless --scene " + scene + " --script '" + (dir / "s.txt").string() + "' --seconds " +
                      std::to_string(seconds) + " --dump '" + (dir / "w.json").string() + "'"),
                  0)
            << slurp(dir / "err");
        dump = nlohmann::json::parse(slurp(dir / "w.json"), nullptr, false);
        ASSERT_TRUE(dump.is_object());
    }
    void fly(const std::string& script, double seconds) { play("AircraftPropeller4Axis", script, seconds); }
    const nlohmann::json& object(const std::string& path) const {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o;
        ADD_FAILURE() << "no object " << path;
        static const nlohmann::json none = nlohmann::json::object();
        return none;
    }
    bool active(const std::string& path) const { return object(path).value("activeInHierarchy", false); }
    std::string text(const std::string& path) const { return object(path).value("text", std::string()); }
    std::string log() const { return slurp(dir / "out"); }
};

// Tilt steering with nothing pressed: the first level's plane flies straight on, off the
// island to the east.
const std::string kTiltStraight =
    "0.5 click Canvas/SettingsButton\n"
    "0.7 click Canvas/ControlPanel/TiltButton\n";

TEST_F(FlightCli, FlyingOffTheTerrainWarnsWithACountdownThenFailsOutOfBounds) {
    level(0, 0);
    // Past the edge about 30 s in: the warning shows and counts down.
    fly(kTiltStraight, 34);
    EXPECT_TRUE(active("Canvas/TurnBack"));
    EXPECT_EQ(text("Canvas/TurnBack/Title"), "Turn back");
    const int left = std::stoi(text("Canvas/TurnBack/Count"));
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 9);
    EXPECT_FALSE(active("Canvas/FailPanel"));
    EXPECT_EQ(log().find("blast"), std::string::npos);

    // The reproduction: straight on for 40 s, then a dive. Ten seconds outside fail the
    // flight through the crash, and the fail panel says why.
    fly(kTiltStraight + "40 key up down\n46 key up up\n", 70);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(text("Canvas/FailPanel/Title"), "Out of bounds");
    EXPECT_FALSE(active("Canvas/TurnBack"));
    EXPECT_NE(log().find("blast"), std::string::npos);
    // The wreck does not sink through the world.
    EXPECT_GT(object("Player1")["position"][1].get<double>(), -50.0);
}

TEST_F(FlightCli, DivingIntoTheOpenSeaIsACrash) {
    level(0, 0);
    // Out over the sea, then straight down before the countdown runs out.
    fly(kTiltStraight + "31 key up down\n", 45);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(text("Canvas/FailPanel/Title"), "Hit the sea");
    EXPECT_FALSE(active("Canvas/TurnBack"));
}

TEST_F(FlightCli, FlyingIntoTheGroundSaysSo) {
    level(0, 0);
    fly(kTiltStraight + "3 key up down\n", 12);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_EQ(text("Canvas/FailPanel/Title"), "Crashed into the ground");
}

Vec3 vec(const nlohmann::json& a) { return Vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>()); }
Quat quat(const nlohmann::json& a) { return Quat(a[3].get<float>(), a[0].get<float>(), a[1].get<float>(), a[2].get<float>()); }

// Whether the segment from `a` to `b`, in a box's own frame, passes through the box.
bool segmentCrossesBox(Vec3 a, Vec3 b, Vec3 half) {
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = b[k] - a[k];
        if (std::abs(d) < 1e-6f) {
            if (std::abs(a[k]) > half[k]) return false;
            continue;
        }
        float u = (-half[k] - a[k]) / d, v = (half[k] - a[k]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// The autopilot flies the second level's plane into its tower: after the crash the camera
// stands outside the tower and nothing of it stands between the camera and the explosion,
// which is in front of the camera.
TEST_F(FlightCli, AfterATowerCrashTheCameraFilmsTheExplosionFromOutside) {
    level(0, 1);
    ASSERT_EQ(run("--headless --scene AircraftPropeller4Axis --crash-test --seconds 60 --dump '" +
                  (dir / "w.json").string() + "'"),
              3);
    dump = nlohmann::json::parse(slurp(dir / "w.json"), nullptr, false);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(text("Canvas/FailPanel/Title"), "Crashed into a tower");

    const Vec3 cam = vec(object("CameraRig")["position"]);
    const Vec3 blast = vec(object("Explosion1")["position"]);
    const Vec3 forward = quat(object("CameraRig")["rotation"]) * Vec3(0, 0, 1);
    EXPECT_GT(glm::dot(forward, glm::normalize(blast - cam)), std::cos(glm::radians(25.0f)))
        << "the explosion is in view";
    int towers = 0;
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        if (path.find("Building") == std::string::npos || !o.value("activeInHierarchy", false)) continue;
        ++towers;
        const Quat inverse = glm::inverse(quat(o["rotation"]));
        const Vec3 at = vec(o["position"]);
        const Vec3 half(30.0f, 60.0f, 30.0f);  // the tower's collider
        const Vec3 c = inverse * (cam - at), e = inverse * (blast - at);
        EXPECT_FALSE(std::abs(c.x) <= half.x && std::abs(c.y) <= half.y && std::abs(c.z) <= half.z)
            << "the camera is inside " << path;
        EXPECT_FALSE(segmentCrossesBox(c, e, half)) << path << " hides the explosion";
    }
    EXPECT_GE(towers, 1);
}

// One panel at a time: on the fail panel the pause and settings buttons are gone, and a
// tap where the pause button was opens nothing over it.
TEST_F(FlightCli, NothingOpensOverTheFailPanel) {
    level(0, 0);
    fly(kTiltStraight + "3 key up down\n14 click Canvas/PauseButton\n14.5 click Canvas/SettingsButton\n"
                        "14.6 key escape down\n14.7 key escape up\n",
        15);
    EXPECT_TRUE(active("Canvas/FailPanel"));
    EXPECT_FALSE(active("Canvas/PauseButton"));
    EXPECT_FALSE(active("Canvas/SettingsButton"));
    EXPECT_FALSE(active("Canvas/PausePanel"));
    EXPECT_FALSE(active("Canvas/ControlPanel"));
    EXPECT_FALSE(active("Canvas/Slide")) << "the throttle is put away with the flight";
    EXPECT_EQ(dump["timeScale"], 1.0);
}

// The pause panel puts the flight's controls away (none shows through it or beside it);
// Resume brings back those that were showing, and only those.
TEST_F(FlightCli, PauseHidesTheFlightControlsAndResumeBringsBackWhatWasShown) {
    struct Case {
        const char* scheme;
        std::string before;  // the script up to the pause
        bool buttons;        // the steering buttons show in flight
    };
    const std::vector<Case> cases = {{"buttons", "", true}, {"tilt", kTiltStraight, false}};
    const char* steering[] = {"Canvas/UP", "Canvas/Down", "Canvas/Left", "Canvas/Right"};
    for (const Case& c : cases) {
        level(0, 0);
        fly(c.before + "1.5 click Canvas/PauseButton\n", 2);
        EXPECT_TRUE(active("Canvas/PausePanel")) << c.scheme;
        for (const char* control : steering) EXPECT_FALSE(active(control)) << c.scheme << " " << control;
        EXPECT_FALSE(active("Canvas/Slide")) << c.scheme;

        fly(c.before + "1.5 click Canvas/PauseButton\n2 click Canvas/PausePanel/ResumeButton\n", 2.5);
        EXPECT_FALSE(active("Canvas/PausePanel")) << c.scheme;
        for (const char* control : steering) EXPECT_EQ(active(control), c.buttons) << c.scheme << " " << control;
        EXPECT_TRUE(active("Canvas/Slide")) << c.scheme;
        EXPECT_FALSE(active("Canvas/FireButton")) << c.scheme << ": level 1 has no targets";
    }
}

// Restart loads the level behind the loading screen, as Next and Home do: the panel it was
// tapped on is covered, so a tap on its Home during the load reaches nothing.
TEST_F(FlightCli, RestartShowsTheLoadingScreenAndTheCoveredPanelTakesNoTap) {
    struct Case {
        std::string script;   // up to the tap on Restart
        double restart;       // when Restart is tapped
        const char* restartButton;
        const char* home;     // a tap on that panel's Home, in reference pixels
    };
    const std::vector<Case> cases = {
        {"1 click Canvas/PauseButton\n", 1.5, "Canvas/PausePanel/RestartButton", "1149 555"},
        {kTiltStraight + "3 key up down\n", 14, "Canvas/FailPanel/RestartButton", "1084 480"},
    };
    for (const Case& c : cases) {
        level(0, 0);
        std::ostringstream s;
        s << c.script << c.restart << " click " << c.restartButton << "\n";
        fly(s.str(), c.restart + 0.5);
        EXPECT_TRUE(active("Canvas/LoadingPanel")) << c.restartButton;
        // The panel is put away, and with it the medium rectangle it shows.
        EXPECT_FALSE(active(std::string(c.restartButton).substr(0, std::string(c.restartButton).rfind('/'))))
            << c.restartButton;

        s << c.restart + 1 << " touch " << c.home << "\n";
        fly(s.str(), c.restart + 9);
        EXPECT_EQ(dump["scene"], "AircraftPropeller4Axis") << c.restartButton;
        EXPECT_FALSE(active("Canvas/LoadingPanel")) << c.restartButton;
        EXPECT_FALSE(active("Canvas/PausePanel")) << c.restartButton;
        EXPECT_FALSE(active("Canvas/FailPanel")) << c.restartButton;
        EXPECT_TRUE(active("Canvas/PauseButton")) << c.restartButton;  // a fresh flight
    }
}

// The in-level "Steer with" panel marks the scheme in use and closes without a choice; the
// pause panel and it never stand over each other.
TEST_F(FlightCli, TheSteerWithPanelShowsTheSchemeAndClosesWithoutAChoice) {
    level(0, 0);
    fly("0.5 click Canvas/SettingsButton\n", 1);
    EXPECT_TRUE(active("Canvas/ControlPanel"));
    EXPECT_TRUE(active("Canvas/ControlPanel/ButtonsButton/Mark"));
    EXPECT_FALSE(active("Canvas/ControlPanel/TiltButton/Mark"));
    EXPECT_FALSE(active("Canvas/PauseButton"));
    EXPECT_EQ(dump["timeScale"], 0.0);

    fly("0.5 click Canvas/SettingsButton\n0.7 click Canvas/ControlPanel/CloseButton\n", 1);
    EXPECT_FALSE(active("Canvas/ControlPanel"));
    EXPECT_TRUE(active("Canvas/PauseButton"));
    EXPECT_TRUE(active("Canvas/UP"));  // still button steering
    EXPECT_EQ(dump["timeScale"], 1.0);

    fly(kTiltStraight + "1 click Canvas/SettingsButton\n", 1.5);
    EXPECT_FALSE(active("Canvas/ControlPanel/ButtonsButton/Mark"));
    EXPECT_TRUE(active("Canvas/ControlPanel/TiltButton/Mark"));

    fly("0.5 click Canvas/PauseButton\n0.7 click Canvas/SettingsButton\n", 1);
    EXPECT_TRUE(active("Canvas/PausePanel"));
    EXPECT_FALSE(active("Canvas/SettingsButton"));
    EXPECT_FALSE(active("Canvas/ControlPanel"));
}

TEST_F(FlightCli, ThePlaneScreensHelpClosesWithATapOnItAndWithBack) {
    play("PlaneSelection", "0.5 click Canvas/Info\n1 click Canvas/InfoPanel\n", 1.5);
    EXPECT_FALSE(active("Canvas/InfoPanel"));
    play("PlaneSelection", "0.5 click Canvas/Info\n", 1);
    EXPECT_TRUE(active("Canvas/InfoPanel"));
    // Back closes the help first and stays on the screen; the next Back leaves it.
    play("PlaneSelection", "0.5 click Canvas/Info\n1 key escape down\n1.1 key escape up\n", 1.5);
    EXPECT_FALSE(active("Canvas/InfoPanel"));
    EXPECT_EQ(dump["scene"], "PlaneSelection");
    play("PlaneSelection", "0.5 click Canvas/Info\n1 key escape down\n1.1 key escape up\n"
                           "1.5 key escape down\n1.6 key escape up\n", 2.5);
    EXPECT_EQ(dump["scene"], "MainAeroPlane");
}

}  // namespace
}  // namespace sky
