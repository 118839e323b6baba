/*
 * Supports test flights by counting passes through trigger volumes, fixing the steering mode and
 * logging the flight at intervals. The rig sets the steering mode at creation and starts its
 * report routine later, in onStart; the counters work independently of it.
 */
#include "game/gameplay/flight_test_rig.h"

#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/state/saved_settings.h"

#include <cstdio>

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

// Writes the choice to the saved setting and the shared flag together so that they agree. The
// saved value is changed too, not just this flight's.
void FlightTestRig::onCreate() {
    saved::ButtonControls.set(world().store(), buttonSteering);
    AeroplaneUserControl4Axis::Controls = buttonSteering;
}

void FlightTestRig::onStart() {
    if (reportEvery > 0.0f && plane) startRoutine(report());
}

Routine FlightTestRig::report() {
    for (;;) {
        // Waits before the first report, so reportEvery = 4 logs first about 4 s after the start.
        co_await WaitSeconds{reportEvery};
        AeroplaneController* p = plane.get();
        // The plane is looked up again after each wait, since it may have been destroyed
        // meanwhile; the routine then ends.
        if (!p) co_return;
        char line[160];
        std::snprintf(line, sizeof line,
                      "Flight: %.1f s, altitude %.0f m, speed %.0f m/s, bank %.0f deg, pitch %.0f deg, "
                      "throttle %.2f",
                      world().time().time, p->Altitude, p->ForwardSpeed, p->RollAngle * kRad2Deg,
                      p->PitchAngle * kRad2Deg, p->Throttle);
        world().log().info(line);
    }
}

}  // namespace sky
