/*
 * Carries an object in straight lines along a chain of waypoints, turning it toward each one. The
 * chain is looked up by name at start, and each fixed step heads for the child numbered
 * _targetWaypoint. That index only moves forward here, and the object is destroyed once it is near
 * the last child.
 */
#include "game/gameplay/waypoint.h"

#include <string>

#include "engine/math.h"
#include "engine/mesh_renderer.h"
#include "engine/world.h"

namespace sky {
namespace {

// Normalised linear interpolation along the shorter arc.
Quat nlerp(const Quat& a, const Quat& b, float t) {
    // q and -q are the same rotation; without the flip, a negative dot product would blend the
    // long way round.
    const Quat to = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + to * t);
}

}  // namespace

void Waypoint::onStart() {
    if (MeshRenderer* renderer = getComponent<MeshRenderer>()) renderer->setEnabled(false);
}

void WaypointRider::onStart() {
    // A reference set beforehand is kept when the lookup fails.
    if (GameObject* chain = world().find("Waypoints")) _waypoints = chain;
    if (!_waypoints) report("no object named \"Waypoints\" in the scene");
}

void WaypointRider::report(const std::string& problem) {
    if (reported_) return;
    reported_ = true;
    world().log().error("WaypointRider on '" + gameObject().path() + "': " + problem);
}

void WaypointRider::onFixedUpdate() {
    GameObject* chain = _waypoints.get();
    if (!chain) return;
    Transform& waypoints = chain->transform();
    Transform* target = waypoints.child(_targetWaypoint);
    if (!target) {
        report("waypoint " + std::to_string(_targetWaypoint) + " is not among the " +
               std::to_string(waypoints.childCount()) + " children of '" + chain->path() + "'");
        return;
    }
    Transform& self = transform();
    const Vec3 offset = target->position() - self.position();
    const float distance = glm::length(offset);
    const Vec3 direction = distance > 0.0f ? offset / distance : Vec3(0.0f);
    // The arriving step only advances the index; movement resumes on the next step.
    if (distance < kArrivalDistance) {
        if (_targetWaypoint + 1 < waypoints.childCount()) {
            _targetWaypoint += 1;
        } else {
            world().destroy(gameObject());
            return;
        }
    } else {
        self.setPosition(self.position() + direction * movementSpeed * Time::kFixedDeltaTime);
    }
    // Sitting exactly on a waypoint gives no direction to look along: keep the heading.
    if (distance > 0.0f) self.setRotation(nlerp(self.rotation(), lookRotation(direction), 0.5f));
}

}  // namespace sky
