#pragma once
// The root of a UI tree. Its children are laid out in reference units; one scale factor
// maps those to the screen so that a layout made for the reference screen fits phones of
// other shapes. A canvas inside another canvas's tree lays its children out from the whole
// screen again but is hit-tested as part of the outer tree, under the outer sort order.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/rect.h"

namespace sky {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    // 0: the screen's width against the reference decides the scale, 1: its height; values
    // between blend the two (in log space, so 0.5 treats a doubling and a halving alike).
    float matchWidthOrHeight = 0.0f;
    int sortOrder = 0;  // higher canvases lie over lower ones

    static float scaleFactor(Vec2 screen, Vec2 reference, float match);
    float scaleFactor() const;  // screen pixels per canvas unit
    Vec2 size() const;          // the screen in canvas units
    Rect rect() const { return {Vec2(0.0f), size()}; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;
};

}  // namespace sky
