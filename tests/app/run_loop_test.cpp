// The loop the back ends share: the order of a frame's work, a stop request, the script's
// screenshots and --screenshot, and the exit code, with a stand-in for the pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/pictures.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "engine/class_flags.h"
#include "engine/world.h"
#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Pictures that count what is drawn and write a small file per screenshot, or fail to.
struct FakePictures : Pictures {
    int draws = 0;
    // Stays -1 until the first draw. A screenshot writes this number instead of an image, so a
    // test can read from the file which frame it shows.
    long long drawnAtFrame = -1;
    bool fail = false;
    std::vector<std::string> shots;
    void draw(World& world) override {
        ++draws;
        drawnAtFrame = world.time().frameCount;
    }
    bool screenshot(const std::filesystem::path& file, std::string& error) override {
        if (fail) {
            error = "cannot write " + file.string();
            return false;
        }
        std::ofstream(file) << "frame " << drawnAtFrame << "\n";
        // Only the file name is kept, as the folder differs from run to run.
        shots.push_back(file.filename().string());
        return true;
    }
};

struct Loop : testing::Test {
    std::filesystem::path dir = test::freshTempDir("run_loop");
    Options options;
    Loop() {
        // The flags are reached through a static call rather than through a session, so they are
        // reset here to keep one test's flags out of the next.
        ClassFlags::resetAll();
        options.headless = true;
        options.dataDir = dir / "data";
        options.contentDir = test::shippedContent();
        options.scene = "flight_test";
    }
    ~Loop() override { std::filesystem::remove_all(dir); }
};

TEST_F(Loop, AStopRequestEndsTheRunAfterTheFrameUnderWayWithItsCode) {
    options.dump = dir / "w.json";
    Session session(options, SessionSettings{});
    ASSERT_TRUE(session.open());
    int frames = 0;
    // The callback is built before the loop it has to stop, so it goes through this pointer, which
    // must be set before the first frame.
    RunLoop* self = nullptr;
    RunLoop loop(session, [&] {
        if (++frames == 5) self->requestStop(130);  // as a signal handler would, mid-frame
    });
    self = &loop;
    while (loop.running()) loop.frame(1.0f / 60);
    EXPECT_EQ(frames, 5);
    // The request came during frame 5, and that frame was still carried through.
    EXPECT_EQ(session.world().time().frameCount, 5);
    EXPECT_EQ(loop.exitCode(), 130);
    EXPECT_FALSE(loop.running()) << "the end holds";
    EXPECT_EQ(loop.finish(RunLoop::LastPicture::IfNoFrame), 130);
    EXPECT_TRUE(std::filesystem::exists(dir / "w.json")) << "a stopped run still writes its dump";
}

TEST_F(Loop, TheScriptsScreenshotsAndTheLastPictureGoThroughTheBackEndsPictures) {
    // At 1/60 s a frame this is 30 frames, with the script's shot due halfway.
    options.seconds = 0.5;
    options.script = dir / "s.txt";
    std::ofstream(options.script) << "0.25 screenshot " << (dir / "mid.png").string() << "\n";
    struct Case {
        const char* label;
        RunLoop::LastPicture last;
        int drawsAtTheEnd;  // beyond one a frame
    };
    for (const Case& c : {Case{"headless", RunLoop::LastPicture::IfNoFrame, 0},
                          Case{"window", RunLoop::LastPicture::Redraw, 1}}) {
        SCOPED_TRACE(c.label);
        options.screenshot = dir / (std::string(c.label) + ".png");
        SessionSettings settings;
        settings.pictures = true;
        Session session(options, settings);
        ASSERT_TRUE(session.open());
        FakePictures pictures;
        RunLoop loop(session, {}, &pictures);
        int frames = 0;
        while (loop.running()) {
            loop.frame(1.0f / 60);
            ++frames;
            // The order matters: the picture is drawn first, then drawn() tells the loop, so that
            // a shot due now shows this frame and not the one before.
            pictures.draw(session.world());
            loop.drawn();
        }
        EXPECT_EQ(frames, 30);
        EXPECT_EQ(loop.finish(c.last), 0);
        // Headless gives 30 + 0 draws, as the last frame is already drawn; the window case gives
        // 30 + 1 because Redraw asks for a fresh one.
        EXPECT_EQ(pictures.draws, frames + c.drawsAtTheEnd);
        ASSERT_EQ(pictures.shots.size(), 2u);
        EXPECT_EQ(pictures.shots[0], "mid.png");
        EXPECT_EQ(test::slurp(dir / "mid.png"), "frame 15\n");  // the frame at 0.25 s, the 15th of 1/60 s
        // The --screenshot picture comes from finish, after the script's own.
        EXPECT_EQ(pictures.shots[1], std::string(c.label) + ".png");
    }
}

TEST_F(Loop, AScreenshotThatCannotBeWrittenMakesTheExitCodeTwo) {
    options.seconds = 0.1;
    options.screenshot = dir / "end.png";
    SessionSettings settings;
    settings.pictures = true;
    Session session(options, settings);
    ASSERT_TRUE(session.open());
    FakePictures pictures;
    pictures.fail = true;
    RunLoop loop(session, {}, &pictures);
    // Capturing starts before the run and lasts through finish, whose error message is looked for
    // at the end.
    testing::internal::CaptureStderr();
    while (loop.running()) loop.frame(1.0f / 60);
    // The run itself ends well; only finish, which tries the screenshot, turns the 0 into a 2.
    EXPECT_EQ(loop.exitCode(), 0);
    // Nothing calls draw during this run, so finish is reached without a single frame drawn.
    EXPECT_EQ(pictures.draws, 0);
    EXPECT_EQ(loop.finish(RunLoop::LastPicture::IfNoFrame), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace sky
