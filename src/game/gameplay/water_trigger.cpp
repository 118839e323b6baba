/*
 * Slows the global time scale, not just the player, when the player enters; nothing here restores
 * it on leaving the zone, so the slow-down lasts until WaterOn or other code resets it.
 */
#include "game/gameplay/water_trigger.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"

namespace sky {

void WaterTrigger::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (GameObject* button = waterButton.get()) button->setActive(true);
    world().time().timeScale = 0.5f;
}

void WaterTrigger::WaterOn() {
    for (const Ref<GameObject>& effect : waterParticals)
        if (GameObject* o = effect.get()) o->setActive(true);
    if (GameObject* button = waterButton.get()) button->setActive(false);
    world().time().timeScale = 1.0f;
}

}  // namespace sky
