/*
 * Holding fire runs a countdown in game time: StartFiring shoots at once and sets it, and each
 * update fires every shot that has fallen due, so the rate does not depend on the frame rate. Fire
 * makes a single shot and leaves the countdown alone.
 */
#include "game/equipment/plane_gun.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"

namespace sky {
namespace {

// Code may write a zero interval; scene files cannot.
constexpr float kShortestInterval = 0.01f;

// Finds the nearest body from the gun upwards, so that bullets inherit the velocity of whatever
// carries it.
RigidBody* carrierBody(Transform& from) {
    for (Transform* t = &from; t; t = t->parent())
        if (auto* body = t->gameObject().getComponent<RigidBody>()) return body;
    return nullptr;
}

}  // namespace

void PlaneGun::StartFiring() {
    if (firing_ || !isActiveAndEnabled()) return;
    firing_ = true;
    shoot(0.0f);
    untilNext_ = std::max(interval, kShortestInterval);
}

void PlaneGun::StopFiring() { firing_ = false; }

void PlaneGun::Fire() {
    if (isActiveAndEnabled()) shoot(0.0f);
}

void PlaneGun::onDisable() { firing_ = false; }

void PlaneGun::onUpdate() {
    if (!firing_) return;
    untilNext_ -= world().time().deltaTime;
    while (untilNext_ <= 0.0f && firing_) {
        // With 0.1 s left, a 0.3 s frame and the default interval, the countdown goes to -0.2 and
        // then -0.05, giving shots aged 0.2 s and 0.05 s, and ends at 0.1.
        shoot(-untilNext_);
        untilNext_ += std::max(interval, kShortestInterval);
    }
}

void PlaneGun::shoot(float age) {
    Transform& gun = transform();
    const RigidBody* carrier = carrierBody(gun);
    const Vec3 velocity = (carrier ? carrier->velocity() : Vec3(0.0f)) + gun.forward() * bulletSpeed;
    const Vec3 at = gun.transformPoint(muzzle) + velocity * age;
    const Quat facing = gun.rotation();

    GameObject& bullet = world().createObject("Bullet");
    bullet.setTag("Bullet");
    // Off while it is put together, so the physics world first sees it whole.
    bullet.setActive(false);
    bullet.transform().setPosition(at);
    bullet.transform().setRotation(facing);
    auto& body = bullet.addComponent<RigidBody>();
    body.useGravity = false;
    body.setVelocity(velocity);
    auto& sphere = bullet.addComponent<SphereCollider>();
    sphere.radius = bulletRadius;
    bullet.setActive(true);
    world().destroy(bullet, bulletLifetime);
}

}  // namespace sky
