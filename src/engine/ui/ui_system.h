#pragma once
// The on-screen UI of a world: canvases with anchored rectangles, images, labels, buttons
// and sliders, hit-tested by touches and the primary mouse button. Touch positions are in
// screen pixels, origin at the bottom left; each canvas scales its reference layout to the
// screen size set here.
//
// Pointers are read once a frame during the per-frame steps: the first live canvas to run
// its onUpdate hands over to `update()`. A pointer that goes down over a control keeps it
// until it lifts: a button hears down, then up (with a click when the pointer lifts over
// it again), a slider follows the pointer.
#include <array>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace sky {

class UiSystem {
public:
    static constexpr Vec2 kReferenceSize{1280.0f, 720.0f};
    explicit UiSystem(World& world);

    Vec2 screenSize() const { return screenSize_; }
    // A size that is not positive is refused with a log line.
    void setScreenSize(Vec2 pixels);

    // Script and test entry points; false with a log line when no live button is there.
    bool press(const std::string& pathOrName);
    bool release(const std::string& pathOrName);
    bool click(const std::string& pathOrName);
    // A tap through the hit test: a click on the button under the point, or the slider
    // there set to it. False when no live control takes it.
    bool tap(Vec2 screen);

    // The top-most live raycast target under a screen point: canvases by sort order (the
    // later enabled on top of equals), later siblings over earlier ones, children over their
    // parent. Targets are Images and Texts with raycastTarget, Buttons and Sliders.
    GameObject* hitTest(Vec2 screen);

    // Follows this frame's touches and the primary mouse button; runs once a frame.
    void update();
    // The same while the game is suspended under a full-screen ad: only the screen overlays
    // hear pointers (the ad's Close button works). A pointer that holds a game control is
    // left as it is; one that lifts meanwhile lifts without a click once the game runs.
    void updateOverlays();

    // The live canvases, bottom to top as the hit test sees them (sorted on each call).
    const std::vector<Canvas*>& canvases() {
        sortCanvases();
        return canvases_;
    }
    // Canvases tell the system while they are live.
    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);

private:
    struct Control {
        Button* button = nullptr;
        Slider* slider = nullptr;
    };
    struct Pointer {
        int id = 0;
        bool used = false;
        bool seen = false;
        bool canceled = false;
        Vec2 position{0.0f};
        Ref<Button> button;
        Ref<Slider> slider;
        int overlay = -1;        // the screen overlay that took the pointer, if one did
        int overlayButton = -1;  // and its button under the pointer when it went down
    };
    static constexpr int kMouseId = -1;

    Button* findButton(const std::string& pathOrName, const char* verb);
    Control controlAt(Vec2 screen);
    void sortCanvases();
    Pointer* find(int id);
    Pointer* claim(int id, Vec2 position);
    void follow(int id, Vec2 position, bool lifting, bool canceled);
    void pointerDown(Pointer& p);
    void pointerMoved(Pointer& p);
    void pointerUp(Pointer& p);

    World& world_;
    Vec2 screenSize_ = kReferenceSize;
    // Bottom to top: by sort order, then in the order they went live.
    std::vector<Canvas*> canvases_;
    std::array<Pointer, 11> pointers_{};  // ten fingers and the mouse
    long long lastUpdateFrame_ = -1;
};

}  // namespace sky
