#pragma once
// Moving objects that the equipment drives (path movers, cut-scene tracks).
#include "engine/math.h"

namespace sky {
class GameObject;
}

namespace sky::equipment {

// Places the object; through its body when it has one, so the physics world sees the jump.
// A driven body that the integrator also moves would drift (and fall), so its own velocity
// is cleared: the driver, not the integrator, moves it.
void placeObject(GameObject& object, const Vec3& position);
void placeObject(GameObject& object, const Vec3& position, const Quat& rotation);

}  // namespace sky::equipment
