/*
 * Reads event bindings from scene JSON and runs them. Decoding settles the type, operation and
 * target up front and checks the argument against what the operation takes, so firing only has to
 * fetch the component and call it. A button pairs its press and release bindings through the
 * single flag pressed_: pointerDown sets it, and pointerUp or onDisable clears it.
 */
#include "engine/ui/button.h"

#include <nlohmann/json.hpp>

#include "engine/world.h"

namespace sky {
namespace {

// Fetches the component anew for each call, because the target may have gone or lost it since
// decoding; a missing piece ends the call quietly. An exception is caught here, so the caller's
// loop goes on to the next binding.
void fire(const UiBinding& b, const OpArg& arg) {
    GameObject* target = b.target.get();
    const TypeInfo* type = b.type ? b.type : TypeRegistry::global().find(b.component);
    if (!target || !type) return;
    Component* c = target->getComponent(*type);
    const OperationInfo* op = !c ? nullptr : b.op ? b.op : type->operation(b.operation);
    if (!op) return;
    try {
        op->call(*c, arg);
    } catch (const std::exception& e) {
        c->world().hooksFailed(*c, op->name.c_str(), e);
    }
}

}  // namespace

bool decodeUiBinding(const Json& j, UiBinding& out, FieldContext& ctx, bool argumentFromEvent) {
    if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("call") ||
        !j["call"].is_string())
        return detail::typeError(ctx, FieldCodec<UiBinding>::name(), j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "call" && it.key() != "argument") {
            ctx.error("binding has an unknown key '" + it.key() + "'");
            return false;
        }
    std::string call = j["call"].get<std::string>();
    auto dot = call.find('.');
    // For "Door.Open" dot is 4 and the size 9, which passes; ".Open" and "Door." each lack a half.
    // Only the first dot splits, so "A.B.C" asks type A for the operation "B.C".
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        ctx.error("binding call '" + call + "' must be Type.Operation");
        return false;
    }
    // From here on out is being changed, so after a false return it may be partly filled and must
    // not be used.
    out.component = call.substr(0, dot);
    out.operation = call.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::global().find(out.component);
    if (!type) {
        ctx.error("binding names an unknown component type '" + out.component + "'");
        return false;
    }
    const OperationInfo* op = type->operation(out.operation);
    if (!op) {
        ctx.error("binding: " + out.component + " has no operation '" + out.operation + "'");
        return false;
    }
    GameObject* target = ctx.resolve(j["target"].get<std::string>());
    if (!target) return false;
    if (!target->getComponent(*type)) {
        ctx.error("binding target '" + j["target"].get<std::string>() + "' has no " + out.component);
        return false;
    }
    out.target = Ref<GameObject>(target);
    out.type = type;
    out.op = op;
    out.argument = {};
    if (argumentFromEvent) {
        if (j.contains("argument")) {
            ctx.error("binding " + call + " gets its argument from the event and may not name one");
            return false;
        }
        // The event passes a float. An int operation would find no int in the variant and run with
        // 0, so only alternatives 2 and 0 are let in.
        if (op->argIndex != 0 && op->argIndex != 2) {
            ctx.error("binding " + call + " must take a number or nothing");
            return false;
        }
        return true;
    }
    if (j.contains("argument")) {
        const Json& a = j["argument"];
        bool ok = (op->argIndex == 1 && a.is_number_integer()) || (op->argIndex == 2 && a.is_number()) ||
                  (op->argIndex == 3 && a.is_boolean()) || (op->argIndex == 4 && a.is_string());
        if (!ok) {
            ctx.error("binding argument of " + call + " has the wrong type");
            return false;
        }
        if (op->argIndex == 1) out.argument = a.get<int>();
        if (op->argIndex == 2) out.argument = a.get<float>();
        if (op->argIndex == 3) out.argument = a.get<bool>();
        if (op->argIndex == 4) out.argument = a.get<std::string>();
    } else if (op->argIndex != 0) {
        ctx.error("binding " + call + " needs an argument");
        return false;
    }
    return true;
}

void fireUiBindings(const std::vector<UiBinding>& bindings) {
    for (const UiBinding& b : bindings) fire(b, b.argument);
}

void fireUiBindings(const std::vector<UiBinding>& bindings, float value) {
    const OpArg arg = value;
    for (const UiBinding& b : bindings) fire(b, arg);
}

void Button::pointerDown() {
    if (!interactable || !isActiveAndEnabled() || pressed_) return;
    pressed_ = true;
    fireUiBindings(onPointerDown);
}

void Button::pointerUp(bool over) {
    if (!pressed_) return;
    // Cleared before the bindings run: if one of them disables this button, onDisable must not
    // fire the release again.
    pressed_ = false;
    fireUiBindings(onPointerUp);
    // Checked after the release bindings, so one that disables the button also prevents the click.
    if (over && interactable && isActiveAndEnabled()) fireUiBindings(onClick);
}

void Button::click() {
    pointerDown();
    pointerUp(true);
}

void Button::onDisable() {
    // A control that disappears under the finger still lets go.
    if (pressed_) {
        pressed_ = false;
        fireUiBindings(onPointerUp);
    }
}

}  // namespace sky
