// Steering as a player meets it in a level, through the program: the arrow keys press the
// same steering flags as the on-screen buttons, so they steer in either scheme.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/math.h"
#include "support/program_run.h"

namespace sky {
namespace {

struct ArrowKeys : test::ProgramTest {
    ArrowKeys() : ProgramTest("arrow_keys") {}

    // The mode 1 plane's roll and the saved scheme after 4 s of level 1 with `script`.
    std::pair<float, int> rollAfter(const std::string& script) {
        run(data() + " prefs set Mode 0");
        run(data() + " prefs set Level 0");
        const auto file = write("s.txt", script);
        const auto dump = dir / "w.json";
        test::ProgramOutcome r = run(data() + " --headless --scene AircraftPropeller4Axis --seconds 4 --script " +
                                     test::quoted(file) + " --dump " + test::quoted(dump));
        EXPECT_TRUE(r.exited(0)) << r.err;
        const auto j = nlohmann::json::parse(test::slurp(dump));
        for (auto& o : j["objects"])
            if (o["path"] == "Player1") {
                const auto& q = o["rotation"];
                const Quat rotation(q[3].get<float>(), q[0].get<float>(), q[1].get<float>(), q[2].get<float>());
                const Vec3 right = rotation * kRight;
                return {-std::asin(clampf(right.y, -1.0f, 1.0f)), j["store"]["ButtonControls"].get<int>()};
            }
        ADD_FAILURE() << "no Player1 in the dump";
        return {0.0f, -1};
    }
};

TEST_F(ArrowKeys, SteerInEitherScheme) {
    struct Scheme {
        const char* name;
        std::string choose;  // the script lines that choose it
        int saved;           // "ButtonControls" then
    };
    const Scheme schemes[] = {
        {"buttons (each level starts on them)", "", 1},
        {"tilt (chosen on the control panel)", "0.5 click Canvas/SettingsButton\n0.7 click Canvas/ControlPanel/TiltButton\n", 0},
    };
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.name);
        const auto [level, scheme] = rollAfter(s.choose);
        EXPECT_EQ(scheme, s.saved);
        EXPECT_NEAR(level, 0.0f, 0.05f);
        EXPECT_GT(rollAfter(s.choose + "2 key right down\n").first, 0.3f);
        EXPECT_LT(rollAfter(s.choose + "2 key left down\n").first, -0.3f);
        // Let go, the plane levels out again.
        EXPECT_LT(std::abs(rollAfter(s.choose + "2 key right down\n2.6 key right up\n").first),
                  rollAfter(s.choose + "2 key right down\n").first);
    }
}

}  // namespace
}  // namespace sky
