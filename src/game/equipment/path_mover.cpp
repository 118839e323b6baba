/*
 * Each physics step has a distance to spend, speed times step time, and walks it along the route's
 * child points before placing the object once at the result. Progress is a single index, the point
 * ahead; it survives a disable midway and returns to the first point when a path that does not
 * loop ends. The body is taken over on the first step that finds points and given back in
 * onDisable.
 */
#include "game/equipment/path_mover.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"
#include "game/equipment/placement.h"

namespace sky {

void PathMover::onEnable() { reportedEmpty_ = false; }

void PathMover::onDisable() {
    RigidBody* body = held_.get();
    held_ = nullptr;
    if (!body) return;
    body->setKinematic(false);
    body->setVelocity(Vec3(0.0f));
    body->setAngularVelocity(Vec3(0.0f));
}

void PathMover::holdBody() {
    RigidBody* body = getComponent<RigidBody>();
    // A body that was already kinematic is not recorded, so onDisable will not make it dynamic.
    if (!body || body->isKinematic) return;
    body->setKinematic(true);
    held_ = body;
}

void PathMover::onFixedUpdate() {
    GameObject* route = path.get();
    const int count = route ? route->transform().childCount() : 0;
    if (count == 0) {
        if (!reportedEmpty_)
            world().log().error("PathMover on '" + gameObject().path() + "': " +
                                (route ? "path '" + route->path() + "' has no points" : "no path"));
        reportedEmpty_ = true;
        return;
    }
    // The route may have fewer points than on the last step.
    if (next_ >= count) next_ = 0;
    holdBody();

    const Transform& points = route->transform();
    Vec3 at = transform().position();
    Vec3 heading(0.0f);
    float left = std::max(0.0f, speed) * world().time().deltaTime;
    bool finished = false;
    // Several points may fall within one step; the guard stops a loop of coincident points.
    for (int visited = 0; visited <= count && left > 0.0f; ++visited) {
        const Vec3 goal = points.child(next_)->position();
        const Vec3 gap = goal - at;
        const float distance = glm::length(gap);
        // With 0.5 left and the goal 2 away, the object covers a quarter of the gap and the step
        // ends.
        if (distance > left) {
            heading = gap;
            at += gap * (left / distance);
            break;
        }
        if (distance > 0.0f) heading = gap;
        at = goal;
        left -= distance;
        if (next_ + 1 < count) {
            ++next_;
        } else if (loop) {
            next_ = 0;
        } else {
            finished = true;
            break;
        }
    }
    if (heading != Vec3(0.0f)) equipment::placeObject(gameObject(), at, lookRotation(heading));
    else equipment::placeObject(gameObject(), at);
    if (finished) {
        next_ = 0;
        setEnabled(false);
    }
}

}  // namespace sky
