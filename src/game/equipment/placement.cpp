/*
 * Both overloads clear the motion of a non-kinematic body, then write the pose through the body,
 * or through the transform when the object has none.
 */
#include "game/equipment/placement.h"

#include "engine/game_object.h"
#include "engine/physics/physics_components.h"

namespace sky::equipment {
namespace {

RigidBody* stillBody(GameObject& object) {
    RigidBody* body = object.getComponent<RigidBody>();
    // A kinematic body skips the clearing but is still returned, so the callers move it through
    // physics too.
    if (body && !body->isKinematic) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
    }
    return body;
}

}  // namespace

void placeObject(GameObject& object, const Vec3& position) {
    if (RigidBody* body = stillBody(object)) body->setPosition(position);
    else object.transform().setPosition(position);
}

void placeObject(GameObject& object, const Vec3& position, const Quat& rotation) {
    if (RigidBody* body = stillBody(object)) {
        body->setPosition(position);
        body->setRotation(rotation);
    } else {
        object.transform().setPosition(position);
        object.transform().setRotation(rotation);
    }
}

}  // namespace sky::equipment
