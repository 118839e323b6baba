/*
 * Computes the canvas scale from the UI system's current screen size on each call, and registers
 * the canvas there only while enabled.
 */
#include "engine/ui/canvas.h"

#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky {

float Canvas::scaleFactor(Vec2 screen, Vec2 reference, float match) {
    // A scale of 1 keeps the logarithms finite and size() from dividing by zero.
    if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
    const float byWidth = std::log2(screen.x / reference.x);
    const float byHeight = std::log2(screen.y / reference.y);
    // Twice the reference width at equal height with match 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lerpf(byWidth, byHeight, match));
}

float Canvas::scaleFactor() const {
    return scaleFactor(world().ui().screenSize(), referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const { return world().ui().screenSize() / scaleFactor(); }

void Canvas::onEnable() { world().ui().addCanvas(*this); }
void Canvas::onDisable() { world().ui().removeCanvas(*this); }
// The UI reads pointers during the per-frame steps, once, whichever canvas comes first.
void Canvas::onUpdate() { world().ui().update(); }

}  // namespace sky
