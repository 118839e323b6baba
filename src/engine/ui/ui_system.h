#pragma once
// On-screen controls: buttons with pointer-down, pointer-up and click events bound by name
// to component operations, hit-tested by touches and the mouse. Screen positions are in
// pixels of the reference screen, origin at the bottom left.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

// One event binding: call `operation` of the `component` type on the `target` object.
struct UiBinding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    OpArg argument;
};

template <>
struct FieldCodec<UiBinding> {
    static const char* name() { return "binding {\"target\": path, \"call\": \"Type.Operation\"}"; }
    static bool decode(const Json& j, UiBinding& out, FieldContext& ctx);
};

class Button : public Component {
public:
    bool interactable = true;
    Vec4 rect{0.0f};  // x, y, width, height on the reference screen; zero size: not hit by touches
    std::vector<UiBinding> onClick;
    std::vector<UiBinding> onPointerDown;
    std::vector<UiBinding> onPointerUp;

    bool pressed() const { return pressed_; }
    bool contains(Vec2 screen) const;
    void pointerDown();
    void pointerUp();
    void click();

protected:
    void onDisable() override;

private:
    void fire(const std::vector<UiBinding>& bindings);
    bool pressed_ = false;
};

class UiSystem {
public:
    static constexpr Vec2 kReferenceSize{1280.0f, 720.0f};
    explicit UiSystem(World& world) : world_(world) {}

    // Script and test entry points; false with a log line when no live control is there.
    bool press(const std::string& pathOrName);
    bool release(const std::string& pathOrName);
    bool click(const std::string& pathOrName);
    // A tap at a screen point: down and up on the top-most live control under it.
    bool tap(Vec2 screen);

private:
    Button* findButton(const std::string& pathOrName, const char* verb);
    World& world_;
};

}  // namespace sky
