/*
 * Counts a balloon into the saved total when an object tagged "Player" enters its trigger, then
 * plays the chime and destroys the balloon.
 */
#include "game/gameplay/baloon_pickup.h"

#include <string>

#include "engine/audio_source.h"
#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/state/saved_settings.h"

namespace sky {

void BaloonPickup::onStart() { i = saved::Baloon.get(world().store()); }

void BaloonPickup::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    KeyValueStore& store = world().store();
    saved::Baloon.add(store, 1);
    // The source sits on the balloon itself, so it is used before the balloon is destroyed.
    if (AudioSource* chime = getComponent<AudioSource>()) chime->PlayOneShot(chime->clip);
    world().destroy(gameObject());
    world().log().info(std::to_string(saved::Baloon.get(store)));
    world().log().info("comme");
}

}  // namespace sky
