#include "engine/ui/ui_system.h"

#include "engine/world.h"

namespace sky {

bool FieldCodec<UiBinding>::decode(const Json& j, UiBinding& out, FieldContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("call") ||
        !j["call"].is_string())
        return detail::typeError(ctx, name(), j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "call" && it.key() != "argument") {
            ctx.error("binding has an unknown key '" + it.key() + "'");
            return false;
        }
    std::string call = j["call"].get<std::string>();
    auto dot = call.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        ctx.error("binding call '" + call + "' must be Type.Operation");
        return false;
    }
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
    out.argument = {};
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

bool Button::contains(Vec2 p) const {
    return rect.z > 0.0f && rect.w > 0.0f && p.x >= rect.x && p.x <= rect.x + rect.z &&
           p.y >= rect.y && p.y <= rect.y + rect.w;
}

void Button::fire(const std::vector<UiBinding>& bindings) {
    for (const UiBinding& b : bindings) {
        GameObject* target = b.target.get();
        const TypeInfo* type = TypeRegistry::global().find(b.component);
        if (!target || !type) continue;
        Component* c = target->getComponent(*type);
        const OperationInfo* op = c ? c->type()->operation(b.operation) : nullptr;
        if (op) op->call(*c, b.argument);
    }
}

void Button::pointerDown() {
    if (!interactable || !isActiveAndEnabled()) return;
    pressed_ = true;
    fire(onPointerDown);
}

void Button::pointerUp() {
    if (!pressed_) return;
    pressed_ = false;
    fire(onPointerUp);
    if (interactable && isActiveAndEnabled()) fire(onClick);
}

void Button::click() {
    pointerDown();
    pointerUp();
}

void Button::onDisable() {
    // A control that disappears under the finger still lets go.
    if (pressed_) {
        pressed_ = false;
        fire(onPointerUp);
    }
}

Button* UiSystem::findButton(const std::string& pathOrName, const char* verb) {
    GameObject* o = world_.find(pathOrName);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!b || !b->isActiveAndEnabled()) {
        world_.log().error(std::string(verb) + ": no live on-screen control '" + pathOrName + "'");
        return nullptr;
    }
    return b;
}

bool UiSystem::press(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "press");
    if (b) b->pointerDown();
    return b != nullptr;
}

bool UiSystem::release(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "release");
    if (b) b->pointerUp();
    return b != nullptr;
}

bool UiSystem::click(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "click");
    if (b) b->click();
    return b != nullptr;
}

bool UiSystem::tap(Vec2 screen) {
    // The last drawn control is on top: search backwards through the scene order.
    std::vector<Button*> all;
    for (GameObject* r : world_.roots()) r->getComponentsInChildren(all);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->isActiveAndEnabled() && (*it)->contains(screen)) {
            (*it)->click();
            return true;
        }
    return false;
}

}  // namespace sky
