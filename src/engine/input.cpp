/*
 * Merges on-screen controls, keys and tilt into named axes and buttons, and tracks touches and the
 * mouse. Writers store a value; readers combine it with the key states at the moment of the call.
 * Axes, buttons and keys sit in vectors that only grow, so an index once handed out stays good.
 * Presses show as new from the call that sets them until the next beginFrame, which copies the
 * current states into the previous ones.
 */
#include "engine/input.h"

#include <cctype>

namespace sky {
namespace {
// The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

Input::Input() {
    for (const char* k : {"left", "right", "up", "down", "a", "d", "w", "s", "space", "left ctrl",
                          "escape", "return", "p"})
        keys_.push_back({k});
    // Desktop keys: arrows steer roll and pitch, A/D yaw, W/S throttle, space fires.
    auto axis = [this](const char* name, const char* negative, const char* positive) {
        axes_.push_back({name, 0.0f, keyIndex(negative), keyIndex(positive)});
    };
    axis("Mouse X", "left", "right");
    axis("Mouse Y", "down", "up");
    axis("Horizontal", "a", "d");
    axis("Vertical", "s", "w");
    buttons_.push_back({"Fire1", false, keyIndex("space"), keyIndex("left ctrl")});
    // Up to ten fingers at once need no further allocation.
    touches_.reserve(10);
}

// Axis and button names match exactly, case included, unlike key names: "fire1" would not find
// "Fire1".
int Input::findAxis(std::string_view name) const {
    for (size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i].name == name) return static_cast<int>(i);
    return -1;
}
int Input::findButton(std::string_view name) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].name == name) return static_cast<int>(i);
    return -1;
}
// The pointer leads into keys_, so it holds only until keyIndex adds another key.
const Input::Key* Input::findKey(std::string_view name) const {
    for (auto& k : keys_)
        if (sameName(k.name, name)) return &k;
    return nullptr;
}

int Input::keyIndex(std::string_view name) {
    // Callers keep the index rather than the pointer, because growing keys_ may move its elements.
    if (const Key* k = findKey(name)) return static_cast<int>(k - keys_.data());
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys_.push_back({lower, false, false});
    return static_cast<int>(keys_.size() - 1);
}

AxisId Input::axisId(std::string_view name) {
    int i = findAxis(name);
    if (i < 0) {
        axes_.push_back({std::string(name)});
        i = static_cast<int>(axes_.size() - 1);
    }
    return {i};
}

ButtonId Input::buttonId(std::string_view name) {
    int i = findButton(name);
    if (i < 0) {
        buttons_.push_back({std::string(name)});
        i = static_cast<int>(buttons_.size() - 1);
    }
    return {i};
}

// Opposite keys cancel out, and the sum is clamped: a control at 0.6 with the positive key held
// gives 1.6, read as 1. An id outside the list reads 0.
float Input::getAxis(AxisId id) const {
    if (id.index < 0 || static_cast<size_t>(id.index) >= axes_.size()) return 0.0f;
    const Axis& a = axes_[static_cast<size_t>(id.index)];
    float keys = keyValue(a.positiveKey) + keyValue(a.altPositiveKey) - keyValue(a.negativeKey) -
                 keyValue(a.altNegativeKey);
    return clampf(a.control + keys, -1.0f, 1.0f);
}

bool Input::getButton(ButtonId id) const {
    if (id.index < 0 || static_cast<size_t>(id.index) >= buttons_.size()) return false;
    const Button& b = buttons_[static_cast<size_t>(id.index)];
    return b.control || keyValue(b.key) > 0.0f || keyValue(b.altKey) > 0.0f;
}

void Input::setAxis(AxisId id, float value) {
    if (id.index >= 0 && static_cast<size_t>(id.index) < axes_.size()) axes_[static_cast<size_t>(id.index)].control = value;
}

void Input::setButton(ButtonId id, bool held) {
    if (id.index >= 0 && static_cast<size_t>(id.index) < buttons_.size())
        buttons_[static_cast<size_t>(id.index)].control = held;
}

// Reading an unknown name passes index -1 on and gives 0 or false without adding anything; writing
// one creates the axis or button first.
float Input::getAxis(std::string_view name) const { return getAxis(AxisId{findAxis(name)}); }
bool Input::getButton(std::string_view name) const { return getButton(ButtonId{findButton(name)}); }
void Input::setAxis(std::string_view name, float value) { setAxis(axisId(name), value); }
void Input::setButton(std::string_view name, bool held) { setButton(buttonId(name), held); }

void Input::setKey(std::string_view name, bool down) { keys_[static_cast<size_t>(keyIndex(name))].down = down; }

bool Input::getKey(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->down;
}

bool Input::getKeyDown(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->down && !k->wasDown;
}

// Serves for both touching down and moving: a finger already listed is updated in place, and a new
// one is appended as Began.
void Input::beginTouch(int fingerId, Vec2 position) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) {
            t.phase = t.position == position ? TouchPhase::Stationary : TouchPhase::Moved;
            t.position = position;
            return;
        }
    touches_.push_back({fingerId, position, TouchPhase::Began});
}

// The touch stays listed as Ended so the game can still see the lift; beginFrame removes it.
void Input::endTouch(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) t.phase = TouchPhase::Ended;
}

void Input::setMouse(Vec2 position, bool primaryDown) {
    mousePosition_ = position;
    mouseDown_ = primaryDown;
}

// Without a tiltSteers_ callback the reading is dropped. An accepted one replaces the axis's
// control value, so it overwrites what an on-screen control stored there, while keys still add to
// it.
void Input::setTiltReading(Vec2 rollPitch) {
    if (!tiltSteers_ || !tiltSteers_()) return;
    setAxis(axisId("Mouse X"), rollPitch.x);
    setAxis(axisId("Mouse Y"), rollPitch.y);
}

void Input::beginFrame() {
    // Touches that ended last frame are gone; the others have been seen once.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // A finger that reports no further movement thus reads as Stationary.
    for (auto& t : touches_)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
            t.phase = TouchPhase::Stationary;
    // From here a held key has down equal to wasDown, so getKeyDown stays false until it is
    // released and pressed again.
    for (auto& k : keys_) k.wasDown = k.down;
    mouseWasDown_ = mouseDown_;
}

}  // namespace sky
