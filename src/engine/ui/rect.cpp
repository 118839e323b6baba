/*
 * Works out UI rectangles by climbing the parents until a Canvas, or a root object with the UI's
 * reference size, supplies the outer rectangle, then applying each UiRect on the way back down.
 * Nothing is cached, so each call reflects the current tree.
 */
#include "engine/ui/rect.h"

#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace sky {

bool Rect::contains(Vec2 p) const {
    return size.x > 0.0f && size.y > 0.0f && p.x >= min.x && p.x <= min.x + size.x &&
           p.y >= min.y && p.y <= min.y + size.y;
}

// On one axis, a parent from 0 to 100 with anchors 0 and 1, sizeDelta -20, pivot 0.5 and no offset
// gives size 80, pivot point 50 and a minimum of 10.
Rect UiRect::layout(const Rect& parent) const {
    const Vec2 anchorLow = parent.min + anchorMin * parent.size;
    const Vec2 anchorHigh = parent.min + anchorMax * parent.size;
    const Vec2 size = anchorHigh - anchorLow + sizeDelta;
    const Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    return {pivotAt - pivot * size, size};
}

Rect UiRect::rect() const { return uiRectOf(gameObject()); }
Rect UiRect::screenRect() const { return uiScreenRectOf(gameObject()); }

Canvas* canvasOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

Rect uiRectOf(const GameObject& object) {
    if (auto* canvas = object.getComponent<Canvas>()) return canvas->rect();
    const Transform* parent = object.transform().parent();
    const Rect outer = parent ? uiRectOf(parent->gameObject()) : Rect{Vec2(0.0f), UiSystem::kReferenceSize};
    const UiRect* own = object.getComponent<UiRect>();
    // An object without a UiRect passes its parent's rectangle through unchanged.
    return own ? own->layout(outer) : outer;
}

Rect uiScreenRectOf(const GameObject& object) {
    const Canvas* canvas = canvasOf(object);
    return uiRectOf(object).scaled(canvas ? canvas->scaleFactor() : 1.0f);
}

}  // namespace sky
