// The desktop back end, on SDL2 with an OpenGL ES 3.0 context (Linux, macOS, Windows; an
// Android build would take the same events). It owns the loop, the window and the devices:
//   - a 1280x720 resizable, high-DPI aware window with vsync; F11 toggles full screen;
//   - one fixed step a frame at the display's refresh rate (60 where it reports none);
//   - mouse, fingers, keys and game controller as desktop_input.h says;
//   - focus lost and gained reach the world; closing the window quits like the exit button;
//   - openURL opens the system browser;
//   - the sound through OpenAL, refilled once a frame (silent, said once, without a device).
// Limits: one window. Where the software rasteriser cannot keep up, game time runs slower
// than the clock (one step is always one displayed frame).
// Needs SDL2 (video, events, game controller) and OpenGL ES 3.0 with EGL.
#include <SDL2/SDL.h>

#include <cstdio>

#include "app/desktop/desktop_input.h"
#include "app/desktop/gl_window.h"
#include "app/headless.h"
#include "app/run_loop.h"
#include "app/session.h"
#include "engine/world.h"
#ifdef SKY_HAVE_OPENAL
#include "engine/audio/openal/openal_output.h"
#endif

namespace sky {
namespace {

double displayRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20)
        return mode.refresh_rate;
    return 60.0;
}

}  // namespace

int runDesktop(const Options& options) {
    // The window first: without a display or a GL context the run ends in one line, before
    // the game has started anything.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are touches, the mouse the mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    GlPictures pictures;
    std::string error;
    if (!pictures.open(GlWindowRequest{}, options.font.empty() ? defaultFontFile() : options.font,
                       error)) {
        std::fprintf(stderr, "skyward: %s\n", error.c_str());
        return 2;
    }
    // Without controller support there is no controller; the subsystem ends after the input
    // has let go of its controller.
    struct Controllers {
        bool on = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        ~Controllers() {
            if (on) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
    } controllers;

    SessionSettings settings;
    settings.sound = true;
    settings.pictures = true;
    Session session(options, settings);
    if (!session.open()) return 2;
    World& world = session.world();
    world.app().setUrlOpener([](const std::string& url) {
        // Only web addresses go to the system browser.
        if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) SDL_OpenURL(url.c_str());
    });

    DesktopInput input(world);
    auto followSize = [&] {
        pictures.followDrawableSize();
        int ww = 1, wh = 1;
        SDL_GetWindowSize(pictures.window(), &ww, &wh);
        input.setSizes(ww, wh, pictures.drawableWidth(), pictures.drawableHeight());
    };
    followSize();
    input.onResize = followSize;
    input.onToggleFullScreen = [&] {
        const bool full = SDL_GetWindowFlags(pictures.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(pictures.window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        followSize();
    };
    RunLoop loop(session, [&] {
        input.beginFrame();
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.handle(e);
    }, &pictures);
#ifdef SKY_HAVE_OPENAL
    audio::OpenAlOutput sound;
    if (session.settings().sound) sound.open(world.log());
#else
    world.log().info("Audio: this build has no sound output; the game runs silent");
#endif

    // One fixed step a displayed frame. Where vsync does not pace the loop, it waits out the
    // rest of the frame itself.
    const double rate = displayRate(pictures.window());
    const float dt = static_cast<float>(1.0 / rate);
    const Uint64 ticksPerFrame =
        static_cast<Uint64>(static_cast<double>(SDL_GetPerformanceFrequency()) / rate);
    Uint64 deadline = SDL_GetPerformanceCounter();
    while (loop.running()) {
        loop.frame(dt);
#ifdef SKY_HAVE_OPENAL
        sound.pump(world);
#endif
        pictures.draw(world);
        loop.drawn();
        pictures.present();
        deadline += ticksPerFrame;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now < deadline) {
            SDL_Delay(static_cast<Uint32>((deadline - now) * 1000 / SDL_GetPerformanceFrequency()));
        } else if (now > deadline + 4 * ticksPerFrame) {
            deadline = now;  // far behind (a slow machine, a drag of the window): start afresh
        }
    }
    const int code = loop.finish(RunLoop::LastPicture::Redraw);  // the window has shown its last frame
    world.app().setUrlOpener({});
    return code;
}

}  // namespace sky
