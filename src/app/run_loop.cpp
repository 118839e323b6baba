/*
 * Steps a session frame by frame and settles how the run ends. Between frames, running() turns a
 * received signal into a stop request, which outranks the session's own verdict, and keeps the
 * result in over_ and code_. A failed screenshot only clears shotsWritten_, so the run goes on and
 * finish() works the failure into the exit code.
 */
#include "app/run_loop.h"

#include <cstdio>
#include <string>

#include "app/pictures.h"
#include "app/session.h"
#include "app/stop_signals.h"
#include "engine/world.h"

namespace sky {

RunLoop::RunLoop(Session& session, std::function<void()> events, Pictures* pictures)
    : session_(session), events_(std::move(events)), pictures_(pictures) {}

bool RunLoop::running() {
    if (over_) return false;
    // The stopCode_ test reports a signal once and keeps the code of an earlier stop request.
    if (const int signal = StopSignals::received(); signal && stopCode_.load() < 0) {
        std::fprintf(stderr, "skyward: stopped by signal %d after frame %llu\n", signal,
                     static_cast<unsigned long long>(session_.world().time().frameCount));
        requestStop(StopSignals::exitCode(signal));
    }
    if (const int stop = stopCode_.load(); stop >= 0) {
        code_ = stop;
        over_ = true;
    } else {
        over_ = session_.finished(code_);
    }
    return !over_;
}

void RunLoop::frame(float dt) {
    World& world = session_.world();
    world.startFrame(dt);
    if (events_) events_();
    session_.beforeFrame();
    world.finishFrame();
}

void RunLoop::drawn() {
    if (!pictures_) return;
    // writeShot() stands before && so that one failure does not skip the later pictures.
    for (auto& file : session_.takeScreenshots()) shotsWritten_ = writeShot(file) && shotsWritten_;
}

// A negative stopCode_ means no stop, so a code of -5 is stored as 0.
void RunLoop::requestStop(int code) noexcept { stopCode_.store(code < 0 ? 0 : code); }

bool RunLoop::writeShot(const std::filesystem::path& file) {
    std::string error;
    if (pictures_->screenshot(file, error)) return true;
    std::fprintf(stderr, "skyward: %s\n", error.c_str());
    return false;
}

int RunLoop::finish(LastPicture last) {
    World& world = session_.world();
    const std::filesystem::path& screenshot = session_.options().screenshot;
    if (pictures_ && !screenshot.empty()) {
        // A run of no frames still has a picture; a window draws its last frame again,
        // read before it is shown.
        if (last == LastPicture::Redraw || world.time().frameCount == 0) pictures_->draw(world);
        shotsWritten_ = writeShot(screenshot) && shotsWritten_;
    }
    const int code = session_.close(code_);
    // A nonzero code outranks a lost picture: 3 stays 3, while 0 becomes 2.
    return code == 0 && !shotsWritten_ ? 2 : code;
}

}  // namespace sky
