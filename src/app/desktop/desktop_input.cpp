/*
 * Turns SDL events into the world's input: keys, touches, a tilt reading and controller axes.
 * beginFrame() must run before the frame's events go through handle(), because it delivers the
 * releases held back from the frame before. A key or mouse button pressed and let go within one
 * frame would otherwise never be seen as down. Positions are scaled with the sizes last given to
 * setSizes(), so these must follow each change of the window.
 */
#include "app/desktop/desktop_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/input.h"
#include "engine/world.h"

namespace sky {
namespace {

// Applies to the triggers as well as the stick. Values beyond it pass unscaled, so the output
// jumps from 0 to about 0.15.
constexpr float kStickDeadZone = 0.15f;

}  // namespace

DesktopInput::DesktopInput(World& world) : world_(world) {}

// The controller has to be closed while SDL's controller subsystem is still running, so this
// object must go first.
DesktopInput::~DesktopInput() {
    if (controller_) SDL_GameControllerClose(controller_);
}

void DesktopInput::setSizes(int windowWidth, int windowHeight, int drawableWidth,
                            int drawableHeight) {
    // Sizes are kept at 1 or more because toScreen() and mouseTilt() divide by the window's.
    windowW_ = std::max(windowWidth, 1);
    windowH_ = std::max(windowHeight, 1);
    drawableW_ = std::max(drawableWidth, 1);
    drawableH_ = std::max(drawableHeight, 1);
}

void DesktopInput::beginFrame() {
    for (const std::string& key : releaseNext_) world_.input().setKey(key, false);
    releaseNext_.clear();
    pressedNow_.clear();
    mouseWentDownNow_ = false;
    // Replays the held-back release at the place where the button came up, which ends the mouse's
    // touch there.
    if (mouseUpNext_) {
        mouseUpNext_ = false;
        mouseDown_ = false;
        mouseAt(mouseX_, mouseY_);
    }
}

void DesktopInput::handle(const SDL_Event& e) {
    Input& in = world_.input();
    switch (e.type) {
        case SDL_QUIT:
            world_.app().quit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                world_.app().setFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                world_.app().setFocus(true);
            else if ((e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                      e.window.event == SDL_WINDOWEVENT_RESIZED) &&
                     onResize)
                onResize();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key counts as one press.
            if (e.key.repeat) break;
            const bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.keysym.sym == SDLK_F11 && onToggleFullScreen) onToggleFullScreen();
            const bool back = e.key.keysym.sym == SDLK_AC_BACK || e.key.keysym.sym == SDLK_ESCAPE;
            setKey(back ? "escape" : SDL_GetKeyName(e.key.keysym.sym), down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes up from fingers are skipped, since finger() already
            // handles the touch itself.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONUP && mouseWentDownNow_) {
                mouseUpNext_ = true;  // a click within one frame: let go at the next
                mouseX_ = e.button.x;
                mouseY_ = e.button.y;
                break;
            }
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            mouseWentDownNow_ = mouseDown_;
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
            // The first controller is kept and later ones are ignored while it is open. Here the
            // event carries a device index, but on removal an instance id, hence the comparison
            // through the joystick below.
            if (!controller_) controller_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) ==
                                   e.cdevice.which) {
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
            else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK ||
                     e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                in.setKey("escape", e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

void DesktopInput::setKey(const char* sdlName, bool down) {
    // SDL names keys "W", "Left Ctrl", "Space"; the input layer's names are lower case.
    std::string name;
    // The cast to unsigned char matters: tolower() is undefined for negative values, which bytes
    // of a non-ASCII key name can be.
    for (const char* p = sdlName; *p; ++p)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (name.empty()) return;
    if (down) {
        // Remembered until the next beginFrame(), so that a release in the same frame is put off
        // instead of cancelling the press.
        pressedNow_.push_back(name);
    } else if (std::find(pressedNow_.begin(), pressedNow_.end(), name) != pressedNow_.end()) {
        releaseNext_.push_back(name);
        return;
    }
    world_.input().setKey(name, down);
}

// Window points (origin top left) to drawable pixels (origin bottom left).
Vec2 DesktopInput::toScreen(float x, float y) const {
    // With a 1280x720 window and a 2560x1440 drawable, the point (100, 20) becomes the pixel (200,
    // 1400).
    const float sx = static_cast<float>(drawableW_) / static_cast<float>(windowW_);
    const float sy = static_cast<float>(drawableH_) / static_cast<float>(windowH_);
    return Vec2(x * sx, (static_cast<float>(windowH_) - y) * sy);
}

// Called for moves as well as clicks. While the button is down each call passes the touch its new
// place; the first call with it up ends the touch, and plain hovering makes none.
void DesktopInput::mouseAt(int x, int y) {
    const Vec2 p = toScreen(static_cast<float>(x), static_cast<float>(y));
    Input& in = world_.input();
    in.setMouse(p, mouseDown_);
    if (mouseDown_)
        in.beginTouch(kMouseTouch, p);
    else if (touchDown_)
        in.endTouch(kMouseTouch);
    touchDown_ = mouseDown_;
}

// The mouse stands in for the phone's tilt: its offset from the window's centre, a half
// window to either side being full tilt, is the tilt reading (the game decides whether it
// steers).
void DesktopInput::mouseTilt(int x, int y) {
    const float ww = static_cast<float>(windowW_), wh = static_cast<float>(windowH_);
    // In a window 1280 wide, x = 960 gives (960 - 640) / 640 = 0.5. The clamp below covers
    // positions outside the window.
    const float dx = (static_cast<float>(x) - ww * 0.5f) / (ww * 0.5f);
    const float dy = (wh * 0.5f - static_cast<float>(y)) / (wh * 0.5f);
    world_.input().setTiltReading(Vec2(std::clamp(dx, -1.0f, 1.0f), std::clamp(dy, -1.0f, 1.0f)));
}

void DesktopInput::finger(const SDL_TouchFingerEvent& f) {
    const bool up = f.type == SDL_FINGERUP;
    // A lifted finger is only looked up, never claimed, and its touch is ended before the number
    // is released for another finger.
    const int touch = up ? fingers_.find(f.fingerId) : fingers_.claim(f.fingerId);
    if (touch < 0) return;
    // SDL gives finger positions as fractions of the window, so they scale straight to the
    // drawable: f.y = 0.25 at a height of 720 becomes 540.
    const Vec2 p(f.x * static_cast<float>(drawableW_),
                 (1.0f - f.y) * static_cast<float>(drawableH_));
    if (up) {
        world_.input().endTouch(touch);
        fingers_.release(touch);
    } else {
        world_.input().beginTouch(touch, p);
    }
}

void DesktopInput::stick(int axis, int raw) {
    float v = static_cast<float>(raw) / 32767.0f;
    if (std::fabs(v) < kStickDeadZone) v = 0.0f;
    Input& in = world_.input();
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            in.setAxis("Mouse X", v);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            in.setAxis("Mouse Y", -v);
            break;  // stick up is nose up
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            rightTrigger_ = std::max(v, 0.0f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            leftTrigger_ = std::max(v, 0.0f);
            break;
        default:
            return;
    }
    // Each event reports one trigger, so both values are stored and combined: right at 1.0 and
    // left at 0.25 give 0.75.
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT || axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
        in.setAxis("Vertical", rightTrigger_ - leftTrigger_);
}

}  // namespace sky
