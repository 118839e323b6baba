#pragma once
// Anchored rectangles: where a UI object sits inside its parent's rectangle. Positions are
// in canvas units (the canvas's reference screen), origin at the bottom left.
#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class Canvas;

struct Rect {
    Vec2 min{0.0f};  // bottom-left corner
    Vec2 size{0.0f};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    // Edges count as inside; an empty rectangle holds no point.
    bool contains(Vec2 p) const;
    Rect scaled(float factor) const { return {min * factor, size * factor}; }
    bool operator==(const Rect&) const = default;
};

// The anchors are fractions of the parent rectangle. With both at one point the rectangle
// has the size `sizeDelta`; with them apart it stretches with the parent and `sizeDelta`
// is added to the stretched size. The pivot (a fraction of the rectangle itself) sits
// `anchoredPosition` away from the point between the anchors that the pivot names.
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f};

    Rect layout(const Rect& parent) const;
    Rect rect() const;        // canvas units
    Rect screenRect() const;  // screen pixels
};

// The canvas whose tree holds `object` (the nearest one at or above it), or nullptr.
Canvas* canvasOf(const GameObject& object);
// The rectangle of `object` in its canvas's units: its UiRect laid out in the parent's
// rectangle, or the parent's rectangle when it has no UiRect. A canvas covers the screen;
// outside any canvas the reference screen stands in for it.
Rect uiRectOf(const GameObject& object);
Rect uiScreenRectOf(const GameObject& object);

}  // namespace sky
