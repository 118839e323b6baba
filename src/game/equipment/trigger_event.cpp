/*
 * Tests the entering collider's object, then its body's object, against the tag; a match is
 * counted before the bindings are called.
 */
#include "game/equipment/trigger_event.h"

#include "engine/physics/physics_components.h"

namespace sky {

void TriggerEvent::onTriggerEnter(Collider& other) {
    GameObject* who = &other.gameObject();
    if (!who->compareTag(tag) && other.attachedRigidbody()) who = &other.attachedRigidbody()->gameObject();
    if (!who->compareTag(tag) || (once && fired_ > 0)) return;
    ++fired_;
    fireUiBindings(onEnter);
}

}  // namespace sky
