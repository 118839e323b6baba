#pragma once
// The plane's gun: bound to the fire button (pointer down starts, up stops), it shoots one
// bullet per `interval` of game time while held.
//
// A bullet is an object named and tagged "Bullet" with a gravity-free body and a solid
// sphere, made at the muzzle and destroyed after `bulletLifetime`. It is seen by trigger
// volumes only where it stands at each physics step, and it covers
// |velocity| * 0.02 s per step: 5 m at the default speed, plus the plane's own share
// (1 m at 50 m/s). A trigger volume is hit for sure when its depth along the line of fire
// is at least that step less the bullet's diameter: 2 m for a plane at rest with the
// defaults, 3 m at 50 m/s; thinner ones may be skipped over.
//
// A bullet may start inside the plane's own trigger volume. It is tagged before it can
// touch anything, and the plane's outcome controller takes no action on "Bullet".
#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class PlaneGun : public Component {
public:
    float interval = 0.15f;  // seconds between shots while firing
    float bulletSpeed = 250.0f;
    float bulletLifetime = 2.0f;
    float bulletRadius = 1.5f;
    Vec3 muzzle{0.0f, 0.0f, 8.0f};  // in the gun's frame

    void StartFiring();
    void StopFiring();
    void Fire();
    bool firing() const { return firing_; }

protected:
    void onDisable() override;
    void onUpdate() override;

private:
    // A shot fired `age` seconds ago within this frame starts where it would be by now.
    void shoot(float age);
    float untilNext_ = 0.0f;
    bool firing_ = false;
};

}  // namespace sky
