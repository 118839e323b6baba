// How a flight ends, as a player meets it in the skyward program: a script, the dump. The
// sea is ground outside the water zones; past the terrain's edge the "Turn back" warning
// counts down to a fail; the fail panel says why the flight ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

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
    // A headless flight of the gameplay scene with a script; the dump is read into `dump`.
    void fly(const std::string& script, double seconds) {
        std::ofstream(dir / "s.txt") << script;
        ASSERT_EQ(run("--headless --scene AircraftPropeller4Axis --script '" + (dir / "s.txt").string() +
                      "' --seconds " + std::to_string(seconds) + " --dump '" + (dir / "w.json").string() + "'"),
                  0)
            << slurp(dir / "err");
        dump = nlohmann::json::parse(slurp(dir / "w.json"), nullptr, false);
        ASSERT_TRUE(dump.is_object());
    }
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

}  // namespace
}  // namespace sky
