/*
 * Turns the player's steering into calls of the flight model. Each frame the arrow keys are
 * followed into the steering flags, and each physics step reads the input axes, chooses between
 * those flags and the tilt axes, converts the result into corrections and passes them to Move. The
 * flags are static, so they are shared by all instances and outlive any one plane.
 */
#include "game/gameplay/aeroplane_user_control.h"

#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/shell/tilt_settings.h"

namespace sky {

void AeroplaneUserControl4Axis::resetClassFlags() {
    up = Low = Left = Right = Controls = uppress = uppressRollRight = uppressRollLeft = false;
}

void AeroplaneUserControl4Axis::onCreate() {
    uppress = false;
    uppressRollRight = false;
    uppressRollLeft = false;
    m_Aeroplane = getComponent<AeroplaneController>();
    Input& input = world().input();
    rollAxis_ = input.axisId("Mouse X");
    pitchAxis_ = input.axisId("Mouse Y");
    yawAxis_ = input.axisId("Horizontal");
    throttleAxis_ = input.axisId("Vertical");
    fireButton_ = input.buttonId("Fire1");
    input.requestTiltCalibration();  // the hold the player has as the flight starts is level
    input.setTiltSteers([w = &world()] { return steering::tiltSteers(*w); });
}

void AeroplaneUserControl4Axis::onUpdate() { arrows_.follow(world().input()); }

void AeroplaneUserControl4Axis::onDisable() { arrows_.releaseAll(); }

void AeroplaneUserControl4Axis::onFixedUpdate() {
    const Input& input = world().input();
    float roll = input.getAxis(rollAxis_);
    float pitch = input.getAxis(pitchAxis_);
    m_AirBrakes = input.getButton(fireButton_);
    m_Yaw = input.getAxis(yawAxis_);
    m_Throttle = input.getAxis(throttleAxis_);

    if (steering::buttonsSteer(world())) {
        if (up) pitch = 1.0f;
        else if (Low) pitch = -1.0f;
        else if (uppress) pitch = -0.25f;
        else pitch = 0.0f;

        // A turn overrides the pitch chosen above: with up and Left both set, the plane gets roll
        // -1 and pitch -0.7, not pitch 1. Left wins when both sides are set.
        if (Left) {
            roll = -1.0f;
            pitch = -0.7f;
        } else if (Right) {
            roll = 1.0f;
            pitch = -0.7f;
        } else {
            roll = 0.0f;
        }
    } else {
        tilt::apply(world().store(), roll, pitch);  // the player's tilt sensitivity and pitch direction
    }

    AdjustInputForMobileControls(roll, pitch, m_Throttle);
    if (AeroplaneController* plane = m_Aeroplane.get())
        plane->Move(roll, pitch, m_Yaw, m_Throttle, m_AirBrakes);
}

// Replaces each input by the gap between its target angle and the plane's present angle, in
// radians, clamped to -1..1. With the default 80 degrees, roll 1 aims at 1.396 rad: a level plane
// gets the full 1, and one at 1.047 rad (60 degrees) gets about 0.35. Throttle passes through
// unchanged.
void AeroplaneUserControl4Axis::AdjustInputForMobileControls(float& roll, float& pitch, float& throttle) {
    AeroplaneController* plane = m_Aeroplane.get();
    if (!plane) return;
    float intendedRollAngle = roll * maxRollAngle * kDeg2Rad;
    float intendedPitchAngle = pitch * maxPitchAngle * kDeg2Rad;
    roll = clampf(intendedRollAngle - plane->RollAngle, -1.0f, 1.0f);
    pitch = clampf(intendedPitchAngle - plane->PitchAngle, -1.0f, 1.0f);
}

}  // namespace sky
