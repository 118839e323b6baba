/*
 * Ties string names to the mission components, their public fields and a few of their methods in
 * the process-wide type registry. Each name is paired with a member pointer, so a value or a call
 * can be reached by text alone. Nothing is created or run here.
 */
#include "game/gameplay/mission_trigger_types.h"

#include "engine/field_codecs.h"
#include "engine/line_renderer.h"
#include "engine/type_registry.h"
#include "game/gameplay/baloon_pickup.h"
#include "game/gameplay/checkpoint_controller.h"
#include "game/gameplay/line_renderer_controller.h"
#include "game/gameplay/object_spawner.h"
#include "game/gameplay/target_count.h"
#include "game/gameplay/water_trigger.h"
#include "game/gameplay/waypoint.h"
#include "game/gameplay/wrong_side_detected.h"

namespace sky {

void registerMissionTriggerTypes() {
    auto& r = TypeRegistry::global();
    // The method goes in through op rather than field, which makes it something to call by name,
    // not a value to set.
    r.add<CheckPointController>("CheckPointController")
        .field("SoundControll", &CheckPointController::SoundControll)
        .field("ismarked", &CheckPointController::ismarked)
        .op("wait", &CheckPointController::wait);
    r.add<BaloonPickup>("BaloonPickup").field("i", &BaloonPickup::i);
    r.add<TargetCount>("TargetCount")
        .field("targetUpdate", &TargetCount::targetUpdate)
        .field("Explosion", &TargetCount::Explosion);
    // Each string repeats its member's spelling, odd ones included; renaming the member does not
    // change the string, so the two must be kept in step by hand.
    r.add<WaterTrigger>("WaterTrigger")
        .field("waterButton", &WaterTrigger::waterButton)
        .field("waterParticals", &WaterTrigger::waterParticals)
        .op("WaterOn", &WaterTrigger::WaterOn);
    r.add<WrongSideDetected>("WrongSideDetected")
        .field("WrongwayText", &WrongSideDetected::WrongwayText)
        .op("waitforclose", &WrongSideDetected::waitforclose);
    r.add<Waypoint>("Waypoint");
    // Only the public settings are described; the private reported_ flag stays run-time state.
    r.add<WaypointRider>("WaypointRider")
        .field("_targetWaypoint", &WaypointRider::_targetWaypoint)
        .field("_waypoints", &WaypointRider::_waypoints)
        .field("movementSpeed", &WaypointRider::movementSpeed);
    r.add<LineRendererController>("LineRendererController")
        .field("player", &LineRendererController::player)
        .field("target", &LineRendererController::target)
        .field("lineRenderer", &LineRendererController::lineRenderer);
    // Has no members to describe, so the name alone is registered.
    r.add<ObjectSpawner>("ObjectSpawner");
}

}  // namespace sky
