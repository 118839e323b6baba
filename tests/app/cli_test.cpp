// The skyward program as a player or a tool runs it: options, exit codes, scripts, the
// dump, the content check and the prefs commands.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/math.h"
#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

using Outcome = test::ProgramOutcome;
using test::slurp;

// The shared base supplies `run`, `data()`, `dir` and `write`. `write` returns the path of the
// file it made, so a test can put it straight into a command line.
struct Cli : test::ProgramTest {
    Cli() : ProgramTest("cli") {}
};

// Each row is a separate run that must end with code 2 and name its own fault in the error stream.
// The expected message is only a fragment, so the wording around it may change freely.
TEST_F(Cli, BadOptionsAndFilesExitWithTwoAndSayWhy) {
    struct Case {
        std::string args;
        std::string message;
    };
    write("bad.txt", "0 axis Vertical 1\n1.5 fly away\nsoon press UP\n");
    // The files named through `write` are created while this table is built, before the first run.
    // The a.json and b.json rows hold the same two faults and each looks for a different one,
    // which shows that a profile's problems are reported together.
    const std::vector<Case> cases = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --seconds", "needs a value"},
        {"--headless --seconds -3", "non-negative number"},
        {"--headless --memory-mb lots", "--memory-mb"},
        {"--headless --scene no_such_scene --seconds 1", "no_such_scene"},
        {"--headless --seconds 1 --script '" + (dir / "missing.txt").string() + "'", "cannot open the script"},
        {"--headless --seconds 1 --script '" + (dir / "bad.txt").string() + "'", "bad.txt:2: unknown verb 'fly'"},
        {"prefs set Level many", "32-bit whole number"},
        {"--headless --seconds 1 --ads-profile '" + (dir / "none.json").string() + "'", "none.json: cannot be read"},
        {"--headless --seconds 1 --ads-profile '" + write("p.json", R"({"fillRate": 2})").string() + "'",
         "'fillRate': must be from 0 to 1"},
        {"--headless --seconds 1 --admob-profile '" + (dir / "none.json").string() + "'", "none.json: cannot be read"},
        {"--headless --seconds 1 --admob-profile '" + write("a.json", R"({"fillRate": 2, "colour": 1})").string() + "'",
         "'fillRate': must be from 0 to 1"},
        {"--headless --seconds 1 --admob-profile '" + write("b.json", R"({"fillRate": 2, "colour": 1})").string() + "'",
         "'colour': unknown key"},
        {"prefs frobnicate", "prefs takes"},
        {"--headless --render 64x64 --seconds 0.1 --font '" + write("font.ttf", "root:x:0:0:root:/root\n").string() + "'",
         "is not a usable TrueType font"},
        {"--headless --render 64x64 --seconds 0.1 --font '" + dir.string() + "'", "is not a file"},
    };
    for (const Case& c : cases) {
        Outcome r = run(data() + " " + c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << " said: " << r.err;
    }
    // Every problem of a script is listed, not just the first.
    Outcome r = run(data() + " --headless --seconds 1 --script '" + (dir / "bad.txt").string() + "'");
    EXPECT_NE(r.err.find("bad.txt:3:"), std::string::npos) << r.err;
}

TEST_F(Cli, HelpListsEveryOptionAndExitsWithZero) {
    // The last form puts an unknown option after `--help`: help must still win, with code 0 and
    // nothing in the error stream, although `--bogus` alone ends with 2.
    for (const char* args : {"--help", "-h", "--headless --help --bogus"}) {
        Outcome r = run(data() + " " + args);
        EXPECT_EQ(r.code, 0) << args << ": " << r.err;
        EXPECT_TRUE(r.err.empty()) << args << ": " << r.err;
        // The search adds two spaces before the option, so it matches the indented listing; a
        // mention after a single space in running text does not count.
        for (const char* option : {"--headless", "--scene", "--seconds", "--data-dir", "--content", "--script", "--memory-mb",
                                   "--seed", "--dump", "--check-content", "--autopilot", "--crash-test", "--linger",
                                   "--ads-profile", "--admob-profile", "--consent-profile", "--render", "--screenshot",
                                   "--font", "prefs get|set|dump"})
            EXPECT_NE(r.out.find(std::string("  ") + option), std::string::npos) << args << " lacks " << option;
    }
}

TEST_F(Cli, HeadlessFlightPrintsTheLogAndDumpsTheWorld) {
    Outcome r = run(data() + " --headless --scene flight_test --seconds 6 --dump '" + (dir / "w.json").string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // The game's log goes to standard output, so passing the gate can be read from there without
    // opening the dump.
    EXPECT_NE(r.out.find("TriggerCounter: Route01 entered by Plane (1)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Side"), std::string::npos);  // the side gates are off the route
    auto j = nlohmann::json::parse(slurp(dir / "w.json"));
    EXPECT_EQ(j["scene"], "flight_test");
    EXPECT_NEAR(j["time"]["unscaled"].get<double>(), 6.0, 1e-3);
    // No command in this test sets the key; the run itself must leave button steering in the
    // store.
    EXPECT_EQ(j["store"]["ButtonControls"], 1);
    bool sawPlane = false;
    // The required fields are checked on every dumped object, while velocity is demanded of the
    // plane alone.
    for (auto& o : j["objects"]) {
        ASSERT_TRUE(o.contains("path") && o.contains("tag") && o.contains("activeSelf") &&
                    o.contains("activeInHierarchy") && o.contains("position") && o.contains("rotation"));
        EXPECT_EQ(o["rotation"].size(), 4u);
        if (o["path"] == "Plane") {
            sawPlane = true;
            ASSERT_TRUE(o.contains("velocity"));
            EXPECT_GT(o["velocity"][2].get<double>(), 30.0);  // still flying north
        }
        if (o["path"] == "Canvas/UP") {
            EXPECT_EQ(o["tag"], "UI");
        }
    }
    // Without this flag a dump that lacks the plane would skip the velocity checks and still pass.
    EXPECT_TRUE(sawPlane);
}

// Roll of a dumped rotation [x, y, z, w]: positive with the right wing down.
float rollOf(const nlohmann::json& q) {
    // The dump puts w last, but the constructor takes it first, hence index 3 before 0, 1 and 2.
    Quat r(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
    Vec3 right = r * kRight;
    // The height of the rotated right-hand vector is the sine of the bank: -0.5 gives a roll of
    // about 0.52 radians. The clamp matters because rounding can take the height just past 1,
    // where asin returns NaN.
    return -std::asin(clampf(right.y, -1.0f, 1.0f));
}

// Each script flies the same three seconds from the start of the scene, so the rolls at the end
// differ only by what the script held down.
TEST_F(Cli, AScriptFliesThePlaneAsTheButtonsSay) {
    auto rollAfter = [&](const std::string& script) {
        auto file = write("s.txt", script);
        Outcome r = run(data() + " --headless --scene flight_test --seconds 3 --script '" + file.string() +
                    "' --dump '" + (dir / "w.json").string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(dir / "w.json"));
        for (auto& o : j["objects"])
            if (o["path"] == "Plane") return rollOf(o["rotation"]);
        // A missing plane reads as level flight, which the right and left checks below then
        // reject. The literal must be a float, since both returns of the lambda have to deduce the
        // same type.
        return 0.0f;
    };
    float level = rollAfter("# nothing held\n");
    float right = rollAfter("0.5 press Right\n");
    // The left button is named by its full path and the right one by its bare name, so both ways
    // of naming an object in a script are exercised.
    float left = rollAfter("0.5 press Canvas/Left\n");
    // Right is held for half a second here, against two and a half seconds in the run it is
    // compared with.
    float released = rollAfter("0.5 press Right\n1.0 release Right\n");
    EXPECT_NEAR(level, 0.0f, 0.05f);
    EXPECT_GT(right, 0.5f);
    EXPECT_LT(left, -0.5f);
    EXPECT_LT(std::abs(released), right);
}

TEST_F(Cli, SameInputsAndSeedGiveTheSameWorldBitForBit) {
    auto file = write("s.txt", "0 axis Vertical 1\n1 press Left\n2.5 release Left\n3 press UP\n");
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        // The dump includes the store, so anything the first run saved could show up in the
        // second. Emptying the data folder gives both runs the same start.
        std::filesystem::remove_all(dir / "data");
        Outcome r = run(data() + " --headless --scene flight_test --seconds 5 --seed 9 --script '" +
                        file.string() + "' --dump '" + (dir / "w.json").string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        dumps[i] = slurp(dir / "w.json");
    }
    // The dumps are compared as text, not as parsed numbers with a tolerance, so a difference in
    // any printed digit fails.
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(Cli, ScriptTouchesAndKeysReachTheGame) {
    // The Right button sits at (200, 100) with a 120-pixel square on the reference screen.
    auto file = write("s.txt", "0.5 touch 250 150\n0.5 key w down\n2 key w up\n2.5 focus off\n2.6 focus on\n");
    Outcome r = run(data() + " --headless --scene flight_test --seconds 3 --script '" + file.string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    // A script line that cannot be understood is reported in the error stream, so an empty stream
    // also shows that the touch, key and focus lines were all accepted.
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, ContentCheckPassesShippedContentAndListsEveryProblemOfABrokenCopy) {
    Outcome good = run("--check-content");
    EXPECT_EQ(good.code, 0) << good.err;

    std::filesystem::path copy = dir / "content";
    // The faults go into a copy, so the shipped content that other tests load stays as it is.
    std::filesystem::copy(test::shippedContent(), copy, std::filesystem::copy_options::recursive);
    std::string scene = slurp(copy / "scenes" / "flight_test.json");
    // Changes the first match in the text held in memory; the file changes only when `scene` is
    // written out below. The assertion stops a renamed item from reaching `std::string::replace`
    // with npos, which would throw.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = scene.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        scene.replace(at, from.size(), to);
    };
    // The two faults are of different kinds: an unknown component type breaks the structure, while
    // the binding names an operation its component lacks. The checker reports the second kind only
    // once the first is gone.
    replace("\"AeroplaneUserControl4Axis\"", "\"AeroplaneUserControl5Axis\"");
    replace("buttonscontroller.UP_pointerDown", "buttonscontroller.UP_pointerSideways");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next run reads it.
    std::ofstream(copy / "scenes" / "flight_test.json") << scene;
    Outcome bad = run("--check-content --content '" + copy.string() + "'");
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find("flight_test.json: Plane: unknown component type 'AeroplaneUserControl5Axis'"),
              std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("UP_pointerSideways"), std::string::npos)
        << "field problems wait until the structure is sound";
    // Mend the first problem: the second now shows, with its object path.
    replace("\"AeroplaneUserControl5Axis\"", "\"AeroplaneUserControl4Axis\"");
    // The text in memory still holds the broken binding, so this write leaves exactly one of the
    // two faults in place.
    std::ofstream(copy / "scenes" / "flight_test.json") << scene;
    bad = run("--check-content --content '" + copy.string() + "'");
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find("Canvas/UP: Button.onPointerDown: binding: buttonscontroller has no operation 'UP_pointerSideways'"),
              std::string::npos) << bad.err;
}

TEST_F(Cli, AutopilotRunsEndAtTheFirstOutcome) {
    struct Case {
        std::string args;
        int code;
        std::string line;
    };
    // The exit code tells the outcomes apart: 0 for a completed level, 3 for a failed one and 4
    // when the given seconds pass first.
    const std::vector<Case> cases = {
        {"--autopilot", 0, "autopilot: the complete panel is open"},
        {"--crash-test", 3, "autopilot: the fail panel is open"},
        {"--autopilot --seconds 2", 4, "autopilot: time ran out before an outcome"},
    };
    for (const Case& c : cases) {
        // A completed level saves progress, so each case begins with an emptied data folder and
        // sets its mode and level again.
        std::filesystem::remove_all(dir / "data");
        run(data() + " prefs set Mode 3");
        // Mode index 3 keeps its level under "Mode4_Level", and the value 2 is the third level, as
        // both count from 0.
        run(data() + " prefs set Mode4_Level 2");
        Outcome r = run(data() + " --headless --scene AircraftPropeller4Axis " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args;
        // Only a completed level moves the saved index on, from 2 to 3; a crash or a timeout must
        // leave it at 2. Reading it with a second command shows that the value outlived the first
        // run.
        EXPECT_EQ(run(data() + " prefs get Mode4_Level").out, c.code == 0 ? "3\n" : "2\n") << c.args;
    }
}

TEST_F(Cli, TheAnalyticsRecordHoldsEveryEventTheGameSent) {
    Outcome r = run(data() + " --headless --seconds 16");
    ASSERT_EQ(r.code, 0) << r.err;
    // What the game echoed as sent, in order.
    std::vector<std::string> echoed;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind("event Is:: ", 0) == 0) echoed.push_back(line.substr(11));
    std::vector<std::string> recorded;
    std::istringstream file(slurp(dir / "data" / "analytics.jsonl"));
    for (std::string line; std::getline(file, line);) {
        // With exceptions turned off, a broken line comes back as a discarded value, and the
        // assertion can then print the line itself.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(j.contains("time") && j.contains("name") && j.contains("params")) << line;
        // Ad impressions are left out because the comparison is with the echoed events, which do
        // not include them.
        if (j["name"] != "ad_impression") recorded.push_back(j["name"]);
    }
    // Two empty lists would compare equal, so the equality below means something only when at
    // least one event was echoed.
    EXPECT_FALSE(echoed.empty());
    EXPECT_EQ(recorded, echoed);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "AppLovin_Initialized"), recorded.end());
}

TEST_F(Cli, APlayerGoesFromTheGateThroughTheMenuIntoALevelAndOnToTheNext) {
    // The app-open ad of the first scene suspends the game until the player closes it.
    auto file = write("s.txt",
                      "7.5 close-ad\n"
                      "11.5 click Canvas/MainMenu/Mode4\n"
                      "12 click Canvas/LevelSelection4/Level1\n"
                      "12.5 click Canvas/LevelSelection4/Play\n");
    // The script takes the player as far as Play, and the autopilot flies the level. The 120
    // seconds cover the gate and the menu as well as the flight.
    Outcome r = run(data() + " --headless --seconds 120 --autopilot --script '" + file.string() + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("autopilot: the complete panel is open"), std::string::npos);
    // Level 1 of the list has index 0, so completing it saves 1 as the next level. The unlock
    // index of 1 opens levels 0 and 1.
    EXPECT_EQ(run(data() + " prefs get Mode4_Level").out, "1\n");
    EXPECT_EQ(run(data() + " prefs get Mode4_unlocked").out, "1\n");
    EXPECT_EQ(run(data() + " prefs get TotalEarning").out, "1000\n");
}

// The dumped objects by path.
std::map<std::string, nlohmann::json> byPath(const nlohmann::json& dump) {
    std::map<std::string, nlohmann::json> out;
    // Paths act as unique keys: if two objects share one, the later in the dump replaces the
    // earlier. Looking up an absent path gives a null value, so a comparison with expected text
    // fails instead of throwing.
    for (const auto& o : dump["objects"]) out[o["path"].get<std::string>()] = o;
    return out;
}

TEST_F(Cli, TheDumpShowsTheLabelsThePlayerReadsInALevel) {
    // Saved level 17 of mode 1 plays the countdown layout; the objective types at 0.1 s a
    // character after a second's start delay, while the count runs 3, 2, 1, GO!.
    const std::string objective = "Wait for GO, then race the escort to the finish";
    // The saved index counts from 0, so 16 is the level whose label reads 17.
    run(data() + " prefs set Level 16");
    run(data() + " prefs set TotalEarning 2500");
    struct Case {
        double seconds;
        std::string countdown;
        bool countdownShown;
        size_t typed;
    };
    // Times fall about halfway between typed characters, so a frame's difference cannot change the
    // count. At 2.45 s, 1.45 s have passed since the start delay, which makes 14 characters. In
    // the last row the countdown object is hidden but keeps its "GO!" text, so the text and the
    // visibility are checked separately.
    for (const Case& c : {Case{0.5, "3", true, 0}, Case{1.55, "2", true, 5}, Case{2.45, "1", true, 14},
                          Case{3.45, "GO!", true, 24}, Case{4.55, "GO!", false, 35}}) {
        Outcome r = run(data() + " --headless --scene AircraftPropeller4Axis --seconds " + std::to_string(c.seconds) +
                        " --dump '" + (dir / "w.json").string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(dir / "w.json"));
        auto o = byPath(j);
        EXPECT_EQ(o["Canvas/CountdownText"]["text"], c.countdown) << c.seconds;
        EXPECT_EQ(o["Canvas/CountdownText"]["activeInHierarchy"], c.countdownShown) << c.seconds;
        EXPECT_EQ(o["Canvas/Objective/Text"]["text"], objective.substr(0, c.typed)) << c.seconds;
        EXPECT_EQ(o["Canvas/LevelText"]["text"], "Level  17");
        // The label must show the balance put in the store before the run, without any separator
        // in the number.
        EXPECT_EQ(o["Canvas/CoinText"]["text"], "2500");
        EXPECT_EQ(o["Canvas/Slide"]["value"], 1.0);
        EXPECT_EQ(o["Canvas/UP"]["interactable"], true);
        EXPECT_EQ(j["timeScale"], 1.0);
        EXPECT_FALSE(o["Canvas/LevelText"].contains("fillAmount") || o["Canvas/LevelText"].contains("value"))
            << "only the components an object has";
    }
    // The pause button stops the game: time scale 0, and the count stands still.
    auto file = write("s.txt", "0.5 click Canvas/PauseButton\n");
    // Unpaused, the count would have reached "GO!" by 3.5 s, as the 3.45 s case above shows. Still
    // reading "3" therefore proves that it stopped at the click.
    Outcome r = run(data() + " --headless --scene AircraftPropeller4Axis --seconds 3.5 --script '" + file.string() +
                    "' --dump '" + (dir / "w.json").string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(slurp(dir / "w.json"));
    EXPECT_EQ(j["timeScale"], 0.0);
    EXPECT_EQ(j["time"]["timeScale"], 0.0);
    EXPECT_EQ(byPath(j)["Canvas/CountdownText"]["text"], "3");
}

TEST_F(Cli, TheDumpShowsTheLoadersPercentageAndTheGraphicsQuality) {
    // From the gate (its app-open ad closed, as a player does) into the menu, then Play:
    // the loader's bar fills at 20% a second.
    auto file = write("s.txt",
                      "7.5 close-ad\n"
                      "11.5 click Canvas/MainMenu/Mode1\n"
                      "12 click Canvas/LevelSelection1/Level1\n"
                      "12.5 click Canvas/LevelSelection1/Play\n");
    int shown[2] = {-1, -1};
    // Play is clicked at 12.5 s, so these moments are 1 s and 2.5 s into loading: 20% and 50% at
    // the bar's rate. The checks at the end allow two points either way.
    const double at[2] = {13.5, 15.0};
    for (int i = 0; i < 2; ++i) {
        Outcome r = run(data() + " --headless --seconds " + std::to_string(at[i]) + " --script '" + file.string() +
                        "' --dump '" + (dir / "w.json").string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        auto o = byPath(nlohmann::json::parse(slurp(dir / "w.json")));
        const std::string text = o["Canvas/LoadingPanel/Percent"]["text"];
        ASSERT_EQ(text.rfind("<size=150>", 0), 0u) << text;
        // The opening tag is 10 characters long, and `atoi` stops at the percent sign, which
        // leaves the number alone. The next check rebuilds the whole label from it, so the closing
        // tag is covered too.
        shown[i] = std::atoi(text.c_str() + 10);
        EXPECT_EQ(text, "<size=150>" + std::to_string(shown[i]) + "%</size>");
        // Half a point of tolerance requires the label to round to the nearest whole percent: a
        // fill of 20.7% cut down to 20 would be 0.7 off and fail.
        EXPECT_NEAR(o["Canvas/LoadingPanel/Bar"]["fillAmount"].get<double>() * 100.0, shown[i], 0.5);
        EXPECT_TRUE(o["Canvas/LoadingPanel"]["activeInHierarchy"].get<bool>());
    }
    EXPECT_NEAR(shown[0], 20, 2);
    EXPECT_NEAR(shown[1], 50, 2);

    // The ad manager of the first scene sets the quality by the device's memory.
    struct Case {
        std::string memory;
        int quality;
        std::string name;
    };
    // The empty option leaves the memory size at the program's own default, which must give "Low".
    // The other rows sit on either side of it, so both a lower and a higher level are seen.
    for (const Case& c : {Case{"", 1, "Low"}, Case{"--memory-mb 1024", 0, "Very Low"},
                          Case{"--memory-mb 8192", 2, "Medium"}}) {
        // No scene is named, so the run opens the first one, where the quality is set; a tenth of
        // a second is enough for that.
        Outcome r = run(data() + " --headless --seconds 0.1 " + c.memory + " --dump '" + (dir / "w.json").string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        auto j = nlohmann::json::parse(slurp(dir / "w.json"));
        EXPECT_EQ(j["quality"], c.quality) << c.memory;
        EXPECT_EQ(j["qualityName"], c.name) << c.memory;
    }
}

TEST_F(Cli, PrefsCommandsReadAndWriteTheStoreOfTheDataFolder) {
    // Read before anything is set, the key gives its default of 0, and the command still prints a
    // line.
    EXPECT_EQ(run(data() + " prefs get Level").out, "0\n");
    EXPECT_EQ(run(data() + " prefs set Level 7").code, 0);
    // This is the lowest 32-bit value, which shows that the command line and the store carry the
    // whole negative range.
    EXPECT_EQ(run(data() + " prefs set TotalEarning -2147483648").code, 0);
    EXPECT_EQ(run(data() + " prefs get Level").out, "7\n");
    auto j = nlohmann::json::parse(run(data() + " prefs dump").out);
    EXPECT_EQ(j["Level"], 7);
    // The LL suffix is needed because 2147483648 does not fit a 32-bit int before the minus is
    // applied.
    EXPECT_EQ(j["TotalEarning"], -2147483648LL);
    // A headless run sees the same store.
    Outcome r = run(data() + " --headless --scene flight_test --seconds 0.1 --dump '" + (dir / "w.json").string() + "'");
    ASSERT_EQ(r.code, 0);
    // The dump's copy of the store must show the 7 written by the earlier command, so both ways of
    // starting the program use one data folder.
    EXPECT_EQ(nlohmann::json::parse(slurp(dir / "w.json"))["store"]["Level"], 7);
}

}  // namespace
}  // namespace sky
