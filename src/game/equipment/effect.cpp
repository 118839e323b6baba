/*
 * Times an effect from its latest enabling and deactivates its object when the time is up.
 */
#include "game/equipment/effect.h"

#include "engine/world.h"

namespace sky {

void Effect::onEnable() { shownAt_ = world().time().time; }

void Effect::onUpdate() {
    if (lifetime > 0.0f && world().time().time - shownAt_ >= lifetime) gameObject().setActive(false);
}

}  // namespace sky
