#include "game/gameplay/flight_test_rig.h"

#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_user_control.h"

namespace sky {

void TriggerCounter::onTriggerEnter(Collider& other) {
    // The plane's volume may sit on a child; its body's object carries the tag.
    GameObject* who = &other.gameObject();
    if (!who->compareTag(countTag) && other.attachedRigidbody())
        who = &other.attachedRigidbody()->gameObject();
    if (!who->compareTag(countTag)) return;
    ++count_;
    world().log().info("TriggerCounter: " + gameObject().name() + " entered by " + who->name() + " (" +
                       std::to_string(count_) + ")");
}

void FlightTestRig::onCreate() {
    world().store().setInt("ButtonControls", buttonSteering ? 1 : 0);
    AeroplaneUserControl4Axis::Controls = buttonSteering;
}

}  // namespace sky
