#pragma once
// A line segment as drawn: a flat ribbon that faces the eye, as wide as the line in the
// world but never thinner or wider on screen than the view's bounds, and cut where it
// passes behind the near plane (a segment that reaches behind the eye would otherwise
// project through infinity and fan across the whole view).
#include <array>

#include "engine/math.h"

namespace sky::render {

struct RibbonView {
    Vec3 eye{0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};  // unit
    Vec3 up{0.0f, 1.0f, 0.0f};       // unit, the screen's up
    float nearPlane = 0.3f;
    float farPlane = 5000.0f;        // not used for ribbons; the view's far end
    float unitsPerPixel = 0.001f;    // world units one pixel spans at distance 1
    float minPixels = 1.5f;          // the ribbon's least width on screen
    float maxPixels = 24.0f;         // and its greatest
};

// The ribbon's corners (a - side, a + side, b + side, b - side after the cut), in world
// space; false when nothing of the segment lies in front of the near plane.
bool lineRibbon(const RibbonView& view, Vec3 a, Vec3 b, float width, std::array<Vec3, 4>& corners);

}  // namespace sky::render
