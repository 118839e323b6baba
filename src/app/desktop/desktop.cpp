// The desktop back end, on SDL2 with an OpenGL ES 3.0 context (Linux, macOS, Windows; an
// Android build would take the same events). It owns the loop, the window and the devices:
//   - a 1280x720 resizable, high-DPI aware window with vsync; F11 toggles full screen;
//   - one fixed step a frame at the display's refresh rate (60 where it reports none);
//   - the left mouse button is the primary button and touch 0; finger events are touches
//     1 to 10, several at once; keys by name ("w", "up", "space", "escape"; the Android back
//     key is "escape" too); a game controller's left stick on the tilt axes, its triggers
//     on the throttle, A on "Fire1"; with tilt steering chosen, the mouse's offset from the
//     window's centre tilts as a phone would;
//   - focus lost and gained reach the world; closing the window quits like the exit button;
//   - openURL opens the system browser.
// Limits: one window, one controller at a time is read (the last one moved wins).
// Needs SDL2 (video, events, game controller) and OpenGL ES 3.0 with EGL.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/desktop/gl_window.h"
#include "app/headless.h"
#include "app/session.h"
#include "engine/input.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_user_control.h"

namespace sky {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr int kMouseFinger = 0;
constexpr int kMaxFingers = 10;

class Desktop {
public:
    Desktop(Session& session, GlPictures& pictures) : session_(session), world_(session.world()), pictures_(pictures) {}

    // Everything SDL reports since the last frame, fed to the world.
    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
    }

private:
    void handle(const SDL_Event& e) {
        Input& in = world_.input();
        switch (e.type) {
            case SDL_QUIT:
                world_.app().quit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world_.app().setFocus(false);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world_.app().setFocus(true);
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    pictures_.followDrawableSize();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                if (down && e.key.keysym.sym == SDLK_F11) toggleFullScreen();
                if (e.key.keysym.sym == SDLK_AC_BACK || e.key.keysym.sym == SDLK_ESCAPE) {
                    in.setKey("escape", down);
                    break;
                }
                setKey(SDL_GetKeyName(e.key.keysym.sym), down);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
                mouseAt(e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                mouseAt(e.motion.x, e.motion.y);
                mouseTilt(e.motion.x, e.motion.y);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                finger(e.tfinger);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (!controller_) controller_ = SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
                    SDL_GameControllerClose(controller_);
                    controller_ = nullptr;
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                stick(e.caxis.axis, e.caxis.value);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                    in.setButton("Fire1", e.type == SDL_CONTROLLERBUTTONDOWN);
                else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK || e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                    in.setKey("escape", e.type == SDL_CONTROLLERBUTTONDOWN);
                break;
            default:
                break;
        }
    }

    void setKey(const char* sdlName, bool down) {
        // SDL names keys "W", "Left Ctrl", "Space"; the input layer's names are lower case.
        std::array<char, 32> name{};
        size_t n = 0;
        for (const char* p = sdlName; *p && n + 1 < name.size(); ++p)
            name[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (n) world_.input().setKey(std::string_view(name.data(), n), down);
    }

    // Window points (origin top left) to drawable pixels (origin bottom left).
    Vec2 toScreen(float x, float y) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(pictures_.window(), &ww, &wh);
        const float sx = static_cast<float>(pictures_.drawableWidth()) / static_cast<float>(std::max(ww, 1));
        const float sy = static_cast<float>(pictures_.drawableHeight()) / static_cast<float>(std::max(wh, 1));
        return Vec2(x * sx, (static_cast<float>(wh) - y) * sy);
    }

    void mouseAt(int x, int y) {
        const Vec2 p = toScreen(static_cast<float>(x), static_cast<float>(y));
        Input& in = world_.input();
        in.setMouse(p, mouseDown_);
        if (mouseDown_) in.beginTouch(kMouseFinger, p);
        else if (touchDown_) in.endTouch(kMouseFinger);
        touchDown_ = mouseDown_;
    }

    // With tilt steering, the mouse tilts the phone: its offset from the window's centre,
    // a half window to either side being full tilt.
    void mouseTilt(int x, int y) {
        if (!tiltSteering()) return;
        int ww = 1, wh = 1;
        SDL_GetWindowSize(pictures_.window(), &ww, &wh);
        const float dx = (static_cast<float>(x) - ww * 0.5f) / (ww * 0.5f);
        const float dy = (wh * 0.5f - static_cast<float>(y)) / (wh * 0.5f);
        world_.input().setAxis("Mouse X", std::clamp(dx, -1.0f, 1.0f));
        world_.input().setAxis("Mouse Y", std::clamp(dy, -1.0f, 1.0f));
    }

    bool tiltSteering() {
        if (!world_.findComponent<AeroplaneUserControl4Axis>()) return false;  // not in flight
        return !(world_.store().getInt("ButtonControls", 0) == 1 && AeroplaneUserControl4Axis::Controls);
    }

    void finger(const SDL_TouchFingerEvent& f) {
        // Fingers 1..10; the mouse is 0.
        int slot = -1, free = -1;
        for (int i = 0; i < kMaxFingers; ++i) {
            if (fingerUsed_[i] && fingers_[i] == f.fingerId) slot = i;
            if (!fingerUsed_[i] && free < 0) free = i;
        }
        if (slot < 0) {
            if (f.type == SDL_FINGERUP || free < 0) return;
            slot = free;
            fingerUsed_[slot] = true;
            fingers_[slot] = f.fingerId;
        }
        const Vec2 p(f.x * static_cast<float>(pictures_.drawableWidth()),
                     (1.0f - f.y) * static_cast<float>(pictures_.drawableHeight()));
        if (f.type == SDL_FINGERUP) {
            world_.input().endTouch(slot + 1);
            fingerUsed_[slot] = false;
        } else {
            world_.input().beginTouch(slot + 1, p);
        }
    }

    void stick(int axis, int raw) {
        float v = static_cast<float>(raw) / 32767.0f;
        if (std::fabs(v) < kStickDeadZone) v = 0.0f;
        Input& in = world_.input();
        switch (axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: in.setAxis("Mouse X", v); break;
            case SDL_CONTROLLER_AXIS_LEFTY: in.setAxis("Mouse Y", -v); break;  // stick up is nose up
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: rightTrigger_ = std::max(v, 0.0f); break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: leftTrigger_ = std::max(v, 0.0f); break;
            default: return;
        }
        if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT || axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
            in.setAxis("Vertical", rightTrigger_ - leftTrigger_);
    }

    void toggleFullScreen() {
        const bool full = SDL_GetWindowFlags(pictures_.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(pictures_.window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        pictures_.followDrawableSize();
    }

    Session& session_;
    World& world_;
    GlPictures& pictures_;
    bool mouseDown_ = false;
    bool touchDown_ = false;
    std::array<SDL_FingerID, kMaxFingers> fingers_{};
    std::array<bool, kMaxFingers> fingerUsed_{};
    SDL_GameController* controller_ = nullptr;
    float leftTrigger_ = 0.0f, rightTrigger_ = 0.0f;

public:
    ~Desktop() {
        if (controller_) SDL_GameControllerClose(controller_);
    }
};

double displayRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 20)
        return mode.refresh_rate;
    return 60.0;
}

bool writeShot(Pictures& pictures, const std::filesystem::path& file) {
    std::string error;
    if (pictures.screenshot(file, error)) return true;
    std::fprintf(stderr, "skyward: %s\n", error.c_str());
    return false;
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
    if (!pictures.open(GlWindowSpec{}, options.font.empty() ? defaultFontFile() : options.font, error)) {
        std::fprintf(stderr, "skyward: %s\n", error.c_str());
        return 2;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // without controller support there is no controller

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

    Desktop desktop(session, pictures);
    session.setBackEndEvents([&] { desktop.pollEvents(); });

    // One fixed step a displayed frame. Where vsync does not pace the loop, it waits out the
    // rest of the frame itself.
    const double rate = displayRate(pictures.window());
    const float dt = static_cast<float>(1.0 / rate);
    const Uint64 ticksPerFrame = static_cast<Uint64>(static_cast<double>(SDL_GetPerformanceFrequency()) / rate);
    Uint64 deadline = SDL_GetPerformanceCounter();
    int code = 0;
    bool shotsWritten = true;
    while (!session.finished(code)) {
        world.frame(dt);
        pictures.draw(world);
        for (auto& file : session.takeScreenshots()) shotsWritten = writeShot(pictures, file) && shotsWritten;
        pictures.present();
        deadline += ticksPerFrame;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now < deadline) {
            SDL_Delay(static_cast<Uint32>((deadline - now) * 1000 / SDL_GetPerformanceFrequency()));
        } else if (now > deadline + 4 * ticksPerFrame) {
            deadline = now;  // far behind (a slow machine, a drag of the window): start afresh
        }
    }
    if (!options.screenshot.empty()) {
        pictures.draw(world);  // the last frame again, read before it is shown
        shotsWritten = writeShot(pictures, options.screenshot) && shotsWritten;
    }
    world.app().setUrlOpener({});
    code = session.close(code);
    return code == 0 && !shotsWritten ? 2 : code;
}

}  // namespace sky
