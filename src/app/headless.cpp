// The headless back end. Needs nothing but the session: frames advance a fixed 1/60 s of
// game time each, as fast as the machine allows, and the log goes to standard output and
// standard error. With --render WxH every frame is also drawn offscreen (where the build
// has SDL2 and OpenGL ES), so --screenshot and the script's screenshots have pixels.
#include "app/headless.h"

#include <cerrno>
#include <cstdio>

#include "app/pictures.h"
#include "app/session.h"
#include "app/stop_signals.h"
#include "engine/world.h"

namespace sky {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

bool writeShot(Pictures& pictures, const std::filesystem::path& file) {
    std::string error;
    if (pictures.screenshot(file, error)) return true;
    std::fprintf(stderr, "skyward: %s\n", error.c_str());
    return false;
}

}  // namespace

int runHeadless(const Options& options) {
    std::unique_ptr<Pictures> pictures;
    if (options.rendering()) {
        std::string error;
        pictures = openOffscreenPictures(options.renderWidth, options.renderHeight,
                                         options.font.empty() ? defaultFontFile() : options.font, error);
        if (!pictures) {
            std::fprintf(stderr, "skyward: --render: %s\n", error.c_str());
            return 2;
        }
    }
    SessionSettings settings;
    settings.pictures = options.rendering();
    Session session(options, settings);
    if (!session.open()) return 2;
    World& world = session.world();

    StopSignals stop;  // after the offscreen window, whose driver puts in handlers of its own
    int code = 0;
    bool shotsWritten = true;
    while (!session.finished(code)) {
        world.frame(kFrameSeconds);
        if (pictures) {
            pictures->draw(world);
            for (auto& file : session.takeScreenshots()) shotsWritten = writeShot(*pictures, file) && shotsWritten;
        }
        if (const int signal = StopSignals::received()) {
            std::fprintf(stderr, "skyward: stopped by signal %d after frame %llu\n", signal,
                         static_cast<unsigned long long>(world.time().frameCount));
            code = StopSignals::exitCode(signal);
            break;
        }
    }
    if (pictures && !options.screenshot.empty()) {
        if (world.time().frameCount == 0) pictures->draw(world);  // a run of no frames still has a picture
        shotsWritten = writeShot(*pictures, options.screenshot) && shotsWritten;
    }
    code = session.close(code);
    return code == 0 && !shotsWritten ? 2 : code;
}

}  // namespace sky
