// The headless back end. Needs nothing but the session: frames advance a fixed 1/60 s of
// game time each, as fast as the machine allows, and the log goes to standard output and
// standard error. With --render WxH every frame is also drawn offscreen (where the build
// has SDL2 and OpenGL ES), so --screenshot and the script's screenshots have pixels.
#include "app/headless.h"

#include <cstdio>

#include "app/pictures.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "app/stop_signals.h"
#include "engine/world.h"

namespace sky {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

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
    RunLoop loop(session, {}, pictures.get());  // no device: the script is the player
    while (loop.running()) {
        loop.frame(kFrameSeconds);
        if (pictures) {
            pictures->draw(world);
            loop.drawn();
        }
    }
    return loop.finish(RunLoop::LastPicture::IfNoFrame);
}

}  // namespace sky
