#pragma once
// The desktop's devices as the game's input: SDL2 events to the world's touches, mouse,
// keys, axes, buttons, focus and quit. Part of the desktop back end; needs SDL2.
//   - the left mouse button is the primary button and touch 0; finger events are touches
//     1 to 10, several at once;
//   - keys by the input layer's names ("w", "up", "space", "left ctrl"); Escape, the
//     Android back key and a controller's Back / Start are "escape";
//   - a game controller: left stick on the tilt axes ("Mouse X", "Mouse Y"), the triggers on
//     the throttle ("Vertical", right minus left), A on "Fire1";
//   - the mouse's offset from the window's centre is the tilt reading (it tilts the plane
//     while tilt steering is chosen in flight: the game decides);
//   - a key or the mouse button that goes down and up between two frames is let go at the
//     next frame, so that a quick tap on a slow frame still presses.
// Limits: one controller is read at a time.
#include <SDL2/SDL.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/finger_slots.h"
#include "engine/math.h"

namespace sky {

class World;

class DesktopInput {
public:
    explicit DesktopInput(World& world);
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // The window's size in points and its drawable's in pixels (they differ on high-DPI
    // screens); mouse and finger positions are turned into drawable pixels, origin bottom left.
    void setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    // Call once a frame before the frame's events.
    void beginFrame();
    void handle(const SDL_Event& event);

    std::function<void()> onToggleFullScreen;  // F11
    std::function<void()> onResize;            // the window's size changed

private:
    void setKey(const char* sdlName, bool down);
    Vec2 toScreen(float x, float y) const;
    void mouseAt(int x, int y);
    void mouseTilt(int x, int y);
    void finger(const SDL_TouchFingerEvent& f);
    void stick(int axis, int raw);

    World& world_;
    int windowW_ = 1280, windowH_ = 720, drawableW_ = 1280, drawableH_ = 720;
    bool mouseDown_ = false;
    bool touchDown_ = false;
    bool mouseWentDownNow_ = false;  // within the events of this frame
    bool mouseUpNext_ = false;
    int mouseX_ = 0, mouseY_ = 0;
    std::vector<std::string> pressedNow_, releaseNext_;
    FingerSlots<SDL_FingerID> fingers_;
    SDL_GameController* controller_ = nullptr;
    float leftTrigger_ = 0.0f, rightTrigger_ = 0.0f;
};

}  // namespace sky
