/*
 * Converts the target's world position to a place on the map and pins the marker's anchors there.
 */
#include "game/equipment/mini_map.h"

#include "engine/ui/rect.h"
#include "engine/world.h"

namespace sky {

void MiniMap::onStart() {
    // Negated so that equal corners and NaN are reported as well.
    if (!(worldMax.x > worldMin.x) || !(worldMax.y > worldMin.y))
        world().log().error("MiniMap on '" + gameObject().path() +
                            "': worldMax must be greater than worldMin on both axes");
}

void MiniMap::onUpdate() {
    const GameObject* t = target.get();
    if (!t) return;
    const Vec3 p = t->transform().position();
    // World z becomes the map's y. With the default corners, x = 1000 gives 3000 / 4000 = 0.75.
    marker_ = Vec2(inverseLerp(worldMin.x, worldMax.x, p.x), inverseLerp(worldMin.y, worldMax.y, p.z));
    // Equal anchors pin the marker to a single point instead of stretching it.
    if (GameObject* m = marker.get())
        if (UiRect* r = m->getComponent<UiRect>()) r->anchorMin = r->anchorMax = marker_;
}

}  // namespace sky
