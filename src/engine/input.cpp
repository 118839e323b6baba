#include "engine/input.h"

#include <cctype>

namespace sky {
namespace {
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
    // Desktop keys: arrows steer roll and pitch, A/D yaw, W/S throttle, space fires.
    axes_ = {
        {"Mouse X", 0.0f, "left", "right", "", ""},
        {"Mouse Y", 0.0f, "down", "up", "", ""},
        {"Horizontal", 0.0f, "a", "d", "", ""},
        {"Vertical", 0.0f, "s", "w", "", ""},
    };
    buttons_ = {{"Fire1", false, "space", "left ctrl"}};
    for (const char* k : {"left", "right", "up", "down", "a", "d", "w", "s", "space", "left ctrl",
                          "escape", "return", "p"})
        keys_.push_back({k});
    touches_.reserve(10);
}

const Input::Axis* Input::findAxis(std::string_view name) const {
    for (auto& a : axes_)
        if (a.name == name) return &a;
    return nullptr;
}
const Input::Button* Input::findButton(std::string_view name) const {
    for (auto& b : buttons_)
        if (b.name == name) return &b;
    return nullptr;
}
const Input::Key* Input::findKey(std::string_view name) const {
    for (auto& k : keys_)
        if (sameName(k.name, name)) return &k;
    return nullptr;
}

float Input::keyValue(const std::string& key) const {
    if (key.empty()) return 0.0f;
    const Key* k = findKey(key);
    return k && k->down ? 1.0f : 0.0f;
}

float Input::getAxis(std::string_view name) const {
    const Axis* a = findAxis(name);
    if (!a) return 0.0f;
    float keys = keyValue(a->positiveKey) + keyValue(a->altPositiveKey) -
                 keyValue(a->negativeKey) - keyValue(a->altNegativeKey);
    return clampf(a->control + keys, -1.0f, 1.0f);
}

bool Input::getButton(std::string_view name) const {
    const Button* b = findButton(name);
    if (!b) return false;
    return b->control || keyValue(b->key) > 0.0f || keyValue(b->altKey) > 0.0f;
}

void Input::setAxis(std::string_view name, float value) {
    if (auto* a = const_cast<Axis*>(findAxis(name))) {
        a->control = value;
        return;
    }
    axes_.push_back({std::string(name), value});
}

void Input::setButton(std::string_view name, bool held) {
    if (auto* b = const_cast<Button*>(findButton(name))) {
        b->control = held;
        return;
    }
    buttons_.push_back({std::string(name), held});
}

void Input::setKey(std::string_view name, bool down) {
    if (auto* k = const_cast<Key*>(findKey(name))) {
        k->down = down;
        return;
    }
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys_.push_back({lower, down, false});
}

bool Input::getKey(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->down;
}

bool Input::getKeyDown(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->down && !k->wasDown;
}

void Input::beginTouch(int fingerId, Vec2 position) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) {
            t.phase = t.position == position ? TouchPhase::Stationary : TouchPhase::Moved;
            t.position = position;
            return;
        }
    touches_.push_back({fingerId, position, TouchPhase::Began});
}

void Input::endTouch(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) t.phase = TouchPhase::Ended;
}

void Input::setMouse(Vec2 position, bool primaryDown) {
    mousePosition_ = position;
    mouseDown_ = primaryDown;
}

void Input::beginFrame() {
    // Touches that ended last frame are gone; the others have been seen once.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches_)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved)
            t.phase = TouchPhase::Stationary;
    for (auto& k : keys_) k.wasDown = k.down;
    mouseWasDown_ = mouseDown_;
}

}  // namespace sky
