/*
 * A touch by an object tagged Player stores the saved count plus one, plays the chime and destroys
 * the balloon.
 */
#include "game/gameplay/baloon_pickup.h"

#include <string>

#include "engine/audio_source.h"
#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"

namespace sky {

void BaloonPickup::onStart() { i = world().store().getInt("Baloon", 0); }

void BaloonPickup::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    KeyValueStore& store = world().store();
    // Read again here because other balloons may have raised the count since this one started.
    const int count = store.getInt("Baloon", 0) + 1;
    store.setInt("Baloon", count);
    if (AudioSource* chime = getComponent<AudioSource>()) chime->PlayOneShot(chime->clip);
    world().destroy(gameObject());
    world().log().info(std::to_string(store.getInt("Baloon", 0)));
    world().log().info("comme");
}

}  // namespace sky
