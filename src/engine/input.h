#pragma once
// The input layer: touches, the primary mouse button, keys, and the named virtual axes and
// buttons ("Mouse X", "Mouse Y", "Horizontal", "Vertical", "Fire1") that on-screen
// controls, keys and device tilt feed.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace sky {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// An axis or button resolved once by name; reading through it is an index.
struct AxisId {
    int index = -1;
};
struct ButtonId {
    int index = -1;
};

class Input {
public:
    Input();

    // Virtual axes and buttons: the value set by controls plus what keys add, within -1..1.
    float getAxis(std::string_view name) const;
    bool getButton(std::string_view name) const;
    void setAxis(std::string_view name, float value);  // a control or the tilt writes it
    void setButton(std::string_view name, bool held);

    // The id of a named axis or button, made (unset, without keys) if there is none yet;
    // ids stay valid for the life of the input.
    AxisId axisId(std::string_view name);
    ButtonId buttonId(std::string_view name);
    float getAxis(AxisId id) const;
    bool getButton(ButtonId id) const;
    void setAxis(AxisId id, float value);
    void setButton(ButtonId id, bool held);

    // Keys by name, case-insensitive ("w", "space", "up", "left ctrl", ...).
    void setKey(std::string_view name, bool down);
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;  // went down this frame

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int i) const { return touches_[static_cast<size_t>(i)]; }
    // A finger goes down (or moves) at a screen position; it lifts with endTouch.
    void beginTouch(int fingerId, Vec2 position);
    void endTouch(int fingerId);

    bool getMouseButton(int button) const { return button == 0 && mouseDown_; }
    bool getMouseButtonDown(int button) const { return button == 0 && mouseDown_ && !mouseWasDown_; }
    Vec2 mousePosition() const { return mousePosition_; }
    void setMouse(Vec2 position, bool primaryDown);

    // Device tilt as gravity in device coordinates (x right, y up the screen), in g.
    Vec3 acceleration() const { return acceleration_; }
    void setAcceleration(Vec3 a) { acceleration_ = a; }
    // Whether the player can steer by tilting: a browser says so once the phone's sensor has
    // spoken (a desktop browser has none); the desktop tilts with the mouse, and headless
    // runs with the script's axes, so elsewhere it stays true.
    bool tiltAvailable() const { return tiltAvailable_; }
    void setTiltAvailable(bool available) { tiltAvailable_ = available; }
    // The player asks for the phone's present hold to count as level (the pause panel); the
    // back end that reads the sensor takes the request.
    void requestTiltRecentre() { ++tiltRecentres_; }
    bool takeTiltRecentre() {
        const bool asked = tiltRecentres_ > 0;
        tiltRecentres_ = 0;
        return asked;
    }
    // The game asks for the same at the start of each flight: the hold the player has then
    // is level. The back end takes it as it takes a re-centre.
    void requestTiltCalibration() { tiltCalibration_ = true; }
    bool takeTiltCalibration() {
        const bool asked = tiltCalibration_;
        tiltCalibration_ = false;
        return asked;
    }
    // What the tilt sensor reads (or what stands in for it: the desktop's mouse), as roll and
    // pitch within -1..1, calibrated by the back end. A reading goes onto the tilt axes
    // "Mouse X" / "Mouse Y" at once when the game's `tiltSteers` says so, and is dropped
    // otherwise: the back end only reports the device, the game decides the scheme.
    void setTiltReading(Vec2 rollPitch);
    void setTiltSteers(std::function<bool()> tiltSteers) { tiltSteers_ = std::move(tiltSteers); }

    // Advances touch phases and key edges; the world calls it once at the start of a frame.
    void beginFrame();

private:
    // Keys by index into keys_ (-1: none), resolved when the axis or button is made.
    struct Axis {
        std::string name;
        float control = 0.0f;
        int negativeKey = -1, positiveKey = -1, altNegativeKey = -1, altPositiveKey = -1;
    };
    struct Button {
        std::string name;
        bool control = false;
        int key = -1, altKey = -1;
    };
    struct Key {
        std::string name;
        bool down = false;
        bool wasDown = false;
    };
    int findAxis(std::string_view name) const;
    int findButton(std::string_view name) const;
    const Key* findKey(std::string_view name) const;
    int keyIndex(std::string_view name);  // made if new
    float keyValue(int key) const { return key >= 0 && keys_[static_cast<size_t>(key)].down ? 1.0f : 0.0f; }

    std::vector<Axis> axes_;
    std::vector<Button> buttons_;
    std::vector<Key> keys_;
    std::vector<Touch> touches_;
    Vec2 mousePosition_{0.0f};
    bool mouseDown_ = false;
    bool mouseWasDown_ = false;
    Vec3 acceleration_{0.0f, -1.0f, 0.0f};
    bool tiltAvailable_ = true;
    int tiltRecentres_ = 0;
    bool tiltCalibration_ = false;
    std::function<bool()> tiltSteers_;
};

}  // namespace sky
