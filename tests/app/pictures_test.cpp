// Pictures of a run: --render WxH draws a headless run offscreen, --screenshot writes its
// last frame, the script's `screenshot FILE` one at its time; and every way of asking for
// pictures wrongly is one line and exit code 2.
#include <gtest/gtest.h>

#include <sstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool read(const std::filesystem::path& file) {
        int n = 0;
        uint8_t* data = stbi_load(file.c_str(), &width, &height, &n, 4);
        if (!data) return false;
        rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
        return true;
    }
    // The mean colour of row y (from the top).
    std::array<double, 3> rowMean(int y) const {
        std::array<double, 3> m{};
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) m[c] += rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
        for (double& v : m) v /= width;
        return m;
    }
};

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

struct Pictures : test::ProgramTest {
    Pictures() : ProgramTest("pictures") {}

    using Outcome = test::ProgramOutcome;
    // Mesa's software driver leaves a few hundred bytes behind in its own module when it is
    // unloaded at exit; under the sanitizer build that is not this program's leak.
    Outcome run(const std::string& args, const std::string& env = "") const {
        return ProgramTest::run(data() + " " + args, {.env = "ASAN_OPTIONS=detect_leaks=0 " + env});
    }
    std::string file(const std::string& name) const { return test::quoted(dir / name); }
};

TEST_F(Pictures, BadRequestsAreOneLineAndExitTwo) {
    struct Case {
        std::string args;
        std::string env;
        std::string message;
    };
    write("shots.txt", "1 screenshot a.png\n");
    write("noname.txt", "1 screenshot\n");
    std::vector<Case> cases = {
        {"--headless --render 0x0 --seconds 0", "", "--render needs a size WxH"},
        {"--headless --render big --seconds 0", "", "--render needs a size WxH"},
        {"--headless --render 640x --seconds 0", "", "--render needs a size WxH"},
        {"--headless --render 99999x10 --seconds 0", "", "--render needs a size WxH"},
        {"--headless --seconds 0 --screenshot " + file("a.png"), "", "needs --render WxH"},
        {"--render 64x64 --seconds 0", "", "belongs to a headless run"},
        {"--headless --seconds 1 --script " + file("shots.txt"), "", "only draws with --render WxH"},
    };
    if (SKY_WINDOW) {
        cases.push_back({"--headless --seconds 1 --render 64x64 --script " + file("noname.txt"), "", "screenshot needs a file"});
        cases.push_back({"--headless --render 64x64 --seconds 0 --font " + file("none.ttf"), "", "none.ttf is missing"});
        cases.push_back({"--headless --render 64x64 --seconds 0 --screenshot " + file("no/such/dir/a.png"), "", "cannot write"});
        cases.push_back({"--seconds 1", "env -u DISPLAY -u WAYLAND_DISPLAY", "no display to open a window on"});
    } else {
        cases.push_back({"--headless --render 64x64 --seconds 0", "", "has no window or renderer"});
        cases.push_back({"--seconds 1", "", "has no window or renderer"});
    }
    for (const Case& c : cases) {
        Outcome r = run(c.args, c.env);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << " said: " << r.err;
        // One line says what is wrong (a bad option adds the usage after it).
        std::istringstream lines(r.err);
        int said = 0;
        for (std::string line; std::getline(lines, line);) said += line.rfind("skyward: ", 0) == 0;
        EXPECT_EQ(said, 1) << c.args << " said: " << r.err;
    }
}

TEST_F(Pictures, RenderWritesTheLevelsFrameAndTheScriptShootsAtItsTime) {
    if (!SKY_WINDOW) GTEST_SKIP() << "this build has no renderer";
    auto script = write("s.txt", "1 screenshot " + (dir / "at1.png").string() + "\n2 screenshot " +
                                     (dir / "at2.png").string() + "\n");
    ASSERT_EQ(run("prefs set Level 2").code, 0);
    const std::string level = "--headless --scene AircraftPropeller4Axis --autopilot --render 320x180 --script '" +
                              script.string() + "'";
    Outcome r = run(level + " --seconds 2 --screenshot " + file("end.png"));
    ASSERT_EQ(r.code, 4) << r.err;  // the autopilot's time ran out, as asked
    Png at1, at2, end;
    ASSERT_TRUE(at1.read(dir / "at1.png") && at2.read(dir / "at2.png") && end.read(dir / "end.png"));
    EXPECT_EQ(at1.width, 320);
    EXPECT_EQ(at1.height, 180);
    // The scene, not a cleared screen: sky in the top row, ground in the bottom row.
    EXPECT_GT(distance(at1.rowMean(0), at1.rowMean(179)), 30.0);
    // The plane flew on between the two shots; the last frame is the shot at 2 s.
    EXPECT_NE(at1.rgba, at2.rgba);
    EXPECT_EQ(at2.rgba, end.rgba);

    // A run of one second ends on the frame the script shot at 1 s.
    Outcome shorter = run(level + " --seconds 1 --screenshot " + file("end1.png"));
    ASSERT_EQ(shorter.code, 4) << shorter.err;
    Png end1;
    ASSERT_TRUE(end1.read(dir / "end1.png"));
    EXPECT_EQ(end1.rgba, at1.rgba);
}

}  // namespace
}  // namespace sky
