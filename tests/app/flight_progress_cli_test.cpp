// The flight's counters and pointer as a player sees them, through the program: the
// autopilot flies a level of each mode and the dump at two moments shows the goal's counter
// following what was flown (passed gates green, balloons gone, coins picked, targets hit) and
// the pointer's distance that of an objective still to come; and none of it once the flight
// is over or a panel covers it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "support/test_world.h"

namespace sky {
namespace {

using Json = nlohmann::json;

struct FlightProgressCli : testing::Test {
    std::filesystem::path dir = test::freshTempDir("progress_cli");
    ~FlightProgressCli() override { std::filesystem::remove_all(dir); }

    int run(const std::string& args) {
        const std::string cmd = std::string("'") + SKY_BINARY + "' --data-dir '" + (dir / "data").string() + "' " +
                                args + " >/dev/null 2>'" + (dir / "err").string() + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void level(int mode, const std::string& key, int value) {
        std::filesystem::remove_all(dir / "data");
        ASSERT_EQ(run("prefs set Mode " + std::to_string(mode)), 0);
        ASSERT_EQ(run("prefs set " + key + " " + std::to_string(value)), 0);
    }
    // The world after `seconds` of the autopilot's flight, by path.
    std::map<std::string, Json> flown(double seconds, const std::string& extra = "") {
        const auto dump = dir / "dump.json";
        char s[32];
        std::snprintf(s, sizeof s, "%g", seconds);
        run(std::string("--headless --scene AircraftPropeller4Axis --autopilot --seconds ") + s + " --dump '" +
            dump.string() + "' " + extra);
        std::map<std::string, Json> out;
        std::ifstream in(dump);
        const Json j = Json::parse(in, nullptr, false);
        if (j.is_discarded()) return out;
        for (const Json& o : j["objects"]) out[o["path"].get<std::string>()] = o;
        return out;
    }
};

Json at(const std::map<std::string, Json>& w, const std::string& path) {
    auto it = w.find(path);
    return it == w.end() ? Json() : it->second;
}

bool shown(const std::map<std::string, Json>& w, const std::string& path) {
    const Json o = at(w, path);
    return o.is_object() && o["activeInHierarchy"].get<bool>();
}

float distance(const Json& a, const Json& b) {
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = a["position"][k].get<float>() - b["position"][k].get<float>();
        d2 += d * d;
    }
    return std::sqrt(d2);
}

struct Mission {
    const char* name;
    int mode;
    const char* levelKey;
    int level;
    const char* level_path;  // the level's objects
    const char* kind;        // the counter's word
    const char* group;       // the objects it counts, under the level
    const char* plane;
    double early, later;  // two moments of the flight, before its end
    bool rises;           // something is done between them
};

// The objectives of a kind under the level, and which of them the world shows as done.
struct Tally {
    std::vector<Json> all, left;
};

Tally tally(const std::map<std::string, Json>& w, const Mission& m, const std::vector<std::string>& names) {
    Tally t;
    const std::string kind = m.kind;
    for (const std::string& name : names) {
        const Json o = at(w, std::string(m.level_path) + "/" + m.group + "/" + name);
        bool done = false;
        if (!o.is_object()) {
            done = true;  // a balloon or a target destroyed
        } else if (kind == "Gates") {
            done = o["color"] != Json::array({1.0, 1.0, 1.0, 1.0});  // a passed gate flashes, then stays green
        } else if (kind == "Coins") {
            done = !o["activeSelf"].get<bool>();
        } else if (kind == "Targets") {
            done = shown(w, o["path"].get<std::string>() + "/Explosion");
        }
        t.all.push_back(o);
        if (!done) t.left.push_back(o);
    }
    return t;
}

std::vector<std::string> childrenOf(const std::map<std::string, Json>& w, const std::string& parent) {
    std::vector<std::string> out;
    for (const auto& [path, o] : w)
        if (path.rfind(parent + "/", 0) == 0 && path.find('/', parent.size() + 1) == std::string::npos)
            out.push_back(path.substr(parent.size() + 1));
    return out;
}

TEST_F(FlightProgressCli, TheCounterAndPointerFollowTheObjectivesInEveryMode) {
    const Mission missions[] = {
        {"mode 1, balloons", 0, "Level", 1, "Mode1/L1", "Balloons", "Balloons", "Player1", 10, 22, true},
        {"mode 1, coins", 0, "Level", 2, "Mode1/L2", "Coins", "Coins", "Player1", 30, 40, true},
        {"mode 1, targets", 0, "Level", 8, "Mode1/L8", "Targets", "Targets", "Player1", 10, 14, false},  // the gun's stream wins on the first target
        {"mode 2, gates", 1, "Mode2_Level", 0, "Mode2/L0", "Gates", "Gates", "Player1", 10, 22, true},
        {"mode 3, gates", 2, "Mode3_Level", 0, "Mode3/L0", "Gates", "Gates", "Player2", 10, 22, true},
        {"mode 4, gates", 3, "Mode4_Level", 0, "Mode4/L0", "Gates", "Gates", "Player3", 10, 22, true},
    };
    for (const Mission& m : missions) {
        SCOPED_TRACE(m.name);
        level(m.mode, m.levelKey, m.level);
        const auto start = flown(1.0);
        const std::vector<std::string> names = childrenOf(start, std::string(m.level_path) + "/" + m.group);
        ASSERT_FALSE(names.empty());
        int before = -1;
        for (double seconds : {m.early, m.later}) {
            SCOPED_TRACE(seconds);
            level(m.mode, m.levelKey, m.level);  // a win on the way would have moved the saved level on
            const auto w = flown(seconds);
            const Tally t = tally(w, m, names);
            // The counter: the level's goal, as many done as the world shows done.
            ASSERT_TRUE(shown(w, "Canvas/Progress/Counter1"));
            char expected[64];
            std::snprintf(expected, sizeof expected, "%s %d / %d", m.kind, static_cast<int>(t.all.size() - t.left.size()),
                          static_cast<int>(t.all.size()));
            const std::string counter = at(w, "Canvas/Progress/Counter1")["text"];
            if (std::string(m.kind) == "Targets") {
                // Every hit counts into the kills, so the counter is at least the targets down.
                int n = -1, total = -1;
                ASSERT_EQ(std::sscanf(counter.c_str(), "Targets %d / %d", &n, &total), 2) << counter;
                EXPECT_EQ(total, static_cast<int>(t.all.size()));
                EXPECT_GE(n, static_cast<int>(t.all.size() - t.left.size())) << counter;
            } else {
                EXPECT_EQ(counter, expected);
            }
            int n = 0;
            std::sscanf(counter.c_str(), "%*s %d", &n);
            EXPECT_GE(n, before) << "counters only rise";
            before = n;
            // The pointer: shown, with the distance to an objective still ahead, never a done one.
            ASSERT_TRUE(shown(w, "Canvas/Progress/Pointer"));
            const std::string said = at(w, "Canvas/Progress/Pointer/Distance")["text"];
            int metres = -1;
            ASSERT_EQ(std::sscanf(said.c_str(), "%d m", &metres), 1) << said;
            const Json plane = at(w, m.plane);
            std::vector<Json> ahead = t.left;
            for (const auto& [path, o] : w) {
                const std::string tag = o["tag"];
                if (path.rfind(std::string(m.level_path) + "/", 0) == 0 && o["activeInHierarchy"].get<bool>() &&
                    (tag == "Finish" || tag == "Finish2" || tag == "CutScene" || tag == "Balloon" || tag == "Coin" ||
                     (tag == "Checkpoint" && o.contains("mesh"))))
                    ahead.push_back(o);
            }
            bool matches = false;
            for (const Json& o : ahead) matches = matches || std::abs(distance(plane, o) - metres) < 2.0f;
            EXPECT_TRUE(matches) << said << " is the distance to no objective ahead";
        }
        if (m.rises) EXPECT_GT(before, 0) << "the flight got somewhere";
    }
}

TEST_F(FlightProgressCli, NoneOfItShowsAfterTheFlightOrUnderAPanel) {
    level(1, "Mode2_Level", 0);
    std::ofstream(dir / "pause.txt") << "20 click Canvas/PauseButton\n";
    const auto paused = flown(21.0, "--script '" + (dir / "pause.txt").string() + "'");
    EXPECT_TRUE(shown(paused, "Canvas/PausePanel"));
    EXPECT_FALSE(shown(paused, "Canvas/Progress"));
    const auto won = flown(300.0);
    EXPECT_TRUE(shown(won, "Canvas/CompletePanel"));
    EXPECT_FALSE(shown(won, "Canvas/Progress"));
    const auto crashed = flown(300.0, "--crash-test");
    EXPECT_TRUE(shown(crashed, "Canvas/FailPanel"));
    EXPECT_FALSE(shown(crashed, "Canvas/Progress"));
    // In flight it shows.
    EXPECT_TRUE(shown(flown(12.0), "Canvas/Progress"));

    // Mode 3's mid-level cut-scene: hidden while it plays, back when the plane flies on.
    level(2, "Mode3_Level", 0);
    const auto filming = flown(27.0);
    ASSERT_TRUE(shown(filming, "Mode3/L0/MidScene"));
    EXPECT_FALSE(shown(filming, "Canvas/Progress"));
    level(2, "Mode3_Level", 0);
    const auto after = flown(30.0);
    ASSERT_FALSE(shown(after, "Mode3/L0/MidScene"));
    EXPECT_TRUE(shown(after, "Canvas/Progress"));
}

TEST_F(FlightProgressCli, OutOfViewThePointerStandsAtTheEdgeTurnedTowardsTheObjective) {
    // Mode 2's first gate lies ahead; held in a left turn for five seconds the plane leaves it
    // behind and out of view.
    level(1, "Mode2_Level", 0);
    std::ofstream(dir / "turn.txt") << "1 press Canvas/Left\n";
    const std::string turn = "--script '" + (dir / "turn.txt").string() + "'";
    std::filesystem::remove_all(dir / "dump.json");
    run("--headless --scene AircraftPropeller4Axis --seconds 6 --dump '" + (dir / "dump.json").string() + "' " + turn);
    std::ifstream in(dir / "dump.json");
    const Json j = Json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    std::map<std::string, Json> w;
    for (const Json& o : j["objects"]) w[o["path"].get<std::string>()] = o;
    ASSERT_TRUE(shown(w, "Canvas/Progress/Pointer"));
    const Json arrow = at(w, "Canvas/Progress/Pointer/Arrow");
    ASSERT_TRUE(arrow.contains("rotation2d"));
    const float turned = arrow["rotation2d"].get<float>();
    EXPECT_GT(std::abs(std::remainder(turned - 180.0f, 360.0f)), 20.0f) << "not the over-the-mark arrow";
    int metres = -1;
    const std::string said = at(w, "Canvas/Progress/Pointer/Distance")["text"];
    ASSERT_EQ(std::sscanf(said.c_str(), "%d m", &metres), 1) << said;
    EXPECT_NEAR(distance(at(w, "Player1"), at(w, "Mode2/L0/Gates/Gate1")), metres, 2.0f);
}

}  // namespace
}  // namespace sky
