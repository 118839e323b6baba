// The session every back end shares, run by the back ends' loop: it opens the world the
// options describe, feeds the back end's events before the script and the autopilot each
// frame, and says when the run is over and with which exit code.
#include <gtest/gtest.h>

#include <fstream>

#include "app/autopilot.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "engine/class_flags.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

struct SessionRun : testing::Test {
    std::filesystem::path dir = test::freshTempDir("session");
    Options options;
    SessionRun() {
        ClassFlags::resetAll();
        options.headless = true;
        options.dataDir = dir / "data";
        options.contentDir = test::shippedContent();
    }
    ~SessionRun() override { std::filesystem::remove_all(dir); }
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
};

TEST_F(SessionRun, BackEndEventsComeFirstThenTheScriptAndTheRunEndsOnTime) {
    options.scene = "flight_test";
    options.seconds = 0.5;
    options.script = write("s.txt", "0.25 axis Vertical 0.5\n");
    Session session(options, SessionSettings{});
    ASSERT_TRUE(session.open());
    World& w = session.world();
    EXPECT_EQ(w.scenes().activeName(), "flight_test");
    // The back end sets the throttle every frame; the script's value at 0.25 s lands after
    // it in that frame, and the back end's wins again in the next.
    std::vector<float> seen;
    RunLoop loop(session, [&] {
        seen.push_back(w.input().getAxis("Vertical"));
        w.input().setAxis("Vertical", 1.0f);
    });
    int frames = 0;
    while (loop.running()) {
        loop.frame(1.0f / 60);
        ++frames;
    }
    const int code = loop.exitCode();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(frames, 30);
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_FLOAT_EQ(seen[15], 0.5f);  // after the frame at 0.25 s, before the back end's write
    EXPECT_FLOAT_EQ(seen[16], 1.0f);
    EXPECT_EQ(session.close(code), 0);
}

TEST_F(SessionRun, QuitEndsTheRunAndTheStoreIsOnDisk) {
    options.scene = "MainAeroPlane";
    {
        Session session(options, SessionSettings{});
        ASSERT_TRUE(session.open());
        World& w = session.world();
        int code = -1;
        w.frame(1.0f / 60);
        EXPECT_FALSE(session.finished(code));
        w.store().setInt("TotalEarning", 1500);
        w.app().quit();
        EXPECT_TRUE(session.finished(code));
        EXPECT_EQ(code, 0);
    }
    KeyValueStore store(dir / "data", [](const std::string&) {});
    EXPECT_EQ(store.getInt("TotalEarning", 0), 1500);
}

TEST_F(SessionRun, BadFilesOpenNothing) {
    struct Case {
        const char* label;
        std::function<void(Options&)> set;
    };
    const std::vector<Case> cases = {
        {"missing script", [&](Options& o) { o.script = dir / "none.txt"; }},
        {"bad ads profile", [&](Options& o) { o.adsProfile = write("p.json", "{\"fillRate\": 7}"); }},
        {"unknown scene", [&](Options& o) { o.scene = "no_such_scene"; }},
        {"screenshots with nothing drawn", [&](Options& o) { o.script = write("shot.txt", "1 screenshot a.png\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Options o = options;
        c.set(o);
        Session session(o, SessionSettings{});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(session.open());
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    }
}

TEST_F(SessionRun, TheAutopilotsOutcomeIsTheExitCode) {
    options.scene = "AircraftPropeller4Axis";
    options.crashTest = options.autopilot = true;
    options.seconds = 60;
    Session session(options, SessionSettings{});
    ASSERT_TRUE(session.open());
    ASSERT_TRUE(session.autopilot());
    RunLoop loop(session, {});
    while (loop.running()) loop.frame(1.0f / 60);
    const int code = loop.exitCode();
    EXPECT_EQ(code, 3);  // the fail panel opened
}

}  // namespace
}  // namespace sky
