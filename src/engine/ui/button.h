#pragma once
// Buttons, and the event bindings that call component operations by name.
#include <string>
#include <vector>

#include "engine/component.h"

namespace sky {

// One event binding: call `operation` of the `component` type on the `target` object.
struct UiBinding {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    OpArg argument;
    // Looked up when the binding is decoded; by name when left empty.
    const TypeInfo* type = nullptr;
    const OperationInfo* op = nullptr;
};

// Scene form {"target": path, "call": "Type.Operation", "argument": value}. With
// `argumentFromEvent` the event supplies a number: the operation takes one or nothing, and
// the binding names no argument of its own.
bool decodeUiBinding(const Json& j, UiBinding& out, FieldContext& ctx, bool argumentFromEvent = false);

template <>
struct FieldCodec<UiBinding> {
    static const char* name() { return "binding {\"target\": path, \"call\": \"Type.Operation\"}"; }
    static bool decode(const Json& j, UiBinding& out, FieldContext& ctx) { return decodeUiBinding(j, out, ctx); }
};

// Calls every binding, with `value` for the operations that take a number. A target that
// is gone is skipped; a failing operation is logged and the others still run.
void fireUiBindings(const std::vector<UiBinding>& bindings);
void fireUiBindings(const std::vector<UiBinding>& bindings, float value);

// Hit by touches over its UiRect. A click is a press and a release over the same button.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<UiBinding> onClick;
    std::vector<UiBinding> onPointerDown;
    std::vector<UiBinding> onPointerUp;

    bool pressed() const { return pressed_; }
    void pointerDown();
    // Lets go; `over` says the pointer is still on the button, which makes it a click.
    void pointerUp(bool over = true);
    void click();

protected:
    void onDisable() override;

private:
    bool pressed_ = false;
};

}  // namespace sky
