/*
 * Stores and reads back the points of a line; positionCount, a public field, decides which indices
 * count, and positions_ catches up with it only when a point is written.
 */
#include "engine/line_renderer.h"

#include <string>

#include "engine/world.h"

namespace sky {

void LineRenderer::setPosition(int index, const Vec3& position) {
    if (!inRange(index)) {
        world().log().error("LineRenderer on '" + gameObject().path() + "': point " +
                            std::to_string(index) + " is outside its " +
                            std::to_string(positionCount) + " points");
        return;
    }
    // positionCount may have been raised since the last write: with 2 points stored and a count of
    // 5, writing index 4 first grows the vector to 5.
    if (positions_.size() < static_cast<size_t>(positionCount))
        positions_.resize(static_cast<size_t>(positionCount), Vec3(0.0f));
    positions_[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::getPosition(int index) const {
    if (!inRange(index) || static_cast<size_t>(index) >= positions_.size()) return Vec3(0.0f);
    return positions_[static_cast<size_t>(index)];
}

}  // namespace sky
