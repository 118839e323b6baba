/*
 * Move runs one step of the flight model in a fixed order, each stage leaving its result in a
 * field for the next. Angles come first because levelling fills idle inputs from them; forward
 * speed then scales drag, alignment, lift and torque. The alignment stage must precede the forces,
 * since it sets the factor that weakens lift and control when the plane slides sideways. Velocity
 * and rotation are partly set directly, while thrust, lift and torque go to the body as forces.
 */
#include "game/gameplay/aeroplane_controller.h"

#include "engine/game_object.h"
#include "engine/world.h"

namespace sky {
namespace {
// Gives zero for a near-zero vector, so a plane at rest gets no lift direction instead of a
// division by zero.
Vec3 normalizedOrZero(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.0f);
}
}  // namespace

void AeroplaneController::onStart() {
    if (!initialised_) initialise();  // a Move before the start step has already done it
}

void AeroplaneController::initialise() {
    initialised_ = true;
    m_Rigidbody = getComponent<RigidBody>();
    if (RigidBody* rb = m_Rigidbody.get()) {
        // The drags are read before the first step, because CalculateDrag overwrites the body's
        // values and works from these originals.
        m_OriginalDrag = rb->getDrag();
        m_OriginalAngularDrag = rb->getAngularDrag();
    }
    std::vector<WheelCollider*> wheels;
    for (Transform* child : transform().children()) {
        wheels.clear();
        child->gameObject().getComponentsInChildren(wheels);
        for (WheelCollider* w : wheels) w->motorTorque = 0.18f;
    }
}

void AeroplaneController::Move(float rollInput, float pitchInput, float yawInput,
                               float throttleInput, bool airBrakes) {
    if (!initialised_) initialise();
    RollInput = rollInput;
    PitchInput = pitchInput;
    YawInput = yawInput;
    ThrottleInput = throttleInput;
    AirBrakes = airBrakes;
    ClampInputs();
    CalculateRollAndPitchAngles();
    AutoLevel();
    if (!m_Rigidbody) return;  // a plane without a body can only read its angles
    CalculateForwardSpeed();
    ControlThrottle();
    CalculateDrag();
    CaluclateAerodynamicEffect();
    CalculateLinearForces();
    CalculateTorque();
    CalculateAltitude();
}

void AeroplaneController::ClampInputs() {
    RollInput = clampf(RollInput, -1.0f, 1.0f);
    PitchInput = clampf(PitchInput, -1.0f, 1.0f);
    YawInput = clampf(YawInput, -1.0f, 1.0f);
    ThrottleInput = clampf(ThrottleInput, -1.0f, 1.0f);
}

void AeroplaneController::CalculateRollAndPitchAngles() {
    Vec3 flatForward = transform().forward();
    flatForward.y = 0.0f;
    // A plane pointing straight up or down has no level heading, so both angles keep their last
    // values.
    if (glm::dot(flatForward, flatForward) > 0.0f) {
        flatForward = glm::normalize(flatForward);
        Vec3 localFlatForward = transform().inverseTransformDirection(flatForward);
        // The level heading is measured in the plane's own frame: nose up makes the pitch angle
        // negative, and right wing down makes the roll angle positive.
        PitchAngle = std::atan2(localFlatForward.y, localFlatForward.z);
        Vec3 flatRight = glm::cross(kUp, flatForward);
        Vec3 localFlatRight = transform().inverseTransformDirection(flatRight);
        RollAngle = std::atan2(localFlatRight.y, localFlatRight.x);
    }
}

void AeroplaneController::AutoLevel() {
    m_BankedTurnAmount = std::sin(RollAngle);
    if (RollInput == 0.0f) RollInput = -RollAngle * m_AutoRollLevel;
    // The squared sine makes a bank to either side raise the nose: at 90 degrees with the default
    // tuning it adds -0.5, and negative pitch input is nose up.
    if (PitchInput == 0.0f)
        PitchInput = -PitchAngle * m_AutoPitchLevel -
                     std::abs(m_BankedTurnAmount * m_BankedTurnAmount * m_AutoTurnPitch);
}

void AeroplaneController::CalculateForwardSpeed() {
    Vec3 localVelocity = transform().inverseTransformDirection(m_Rigidbody->velocity());
    ForwardSpeed = std::max(0.0f, localVelocity.z);
}

void AeroplaneController::ControlThrottle() {
    // Replaces the pilot's input, so at the default change speed the throttle falls by 0.15 a
    // second until it reaches zero.
    if (m_Immobilized) ThrottleInput = -0.5f;
    Throttle = clamp01(Throttle + ThrottleInput * world().time().deltaTime * m_ThrottleChangeSpeed);
    EnginePower = Throttle * m_MaxEnginePower;
}

void AeroplaneController::CalculateDrag() {
    RigidBody& rb = *m_Rigidbody;
    float extraDrag = glm::length(rb.velocity()) * m_DragIncreaseFactor;
    // Built from the original drag each step, so neither the speed term nor the brakes accumulate.
    rb.setDrag(AirBrakes ? (m_OriginalDrag + extraDrag) * m_AirBrakesEffect : m_OriginalDrag + extraDrag);
    rb.setAngularDrag(m_OriginalAngularDrag * ForwardSpeed);
}

void AeroplaneController::CaluclateAerodynamicEffect() {
    RigidBody& rb = *m_Rigidbody;
    Vec3 velocity = rb.velocity();
    float speed = glm::length(velocity);
    if (speed > 0.0f) {
        const float dt = world().time().deltaTime;
        Vec3 forward = transform().forward();
        float alignment = glm::dot(forward, velocity / speed);
        // The squared cosine between nose and motion: 1 when flying straight ahead, 0 when moving
        // sideways. At zero speed the previous factor stays.
        m_AeroFactor = alignment * alignment;
        Vec3 newVelocity = lerp(velocity, forward * ForwardSpeed,
                                ForwardSpeed * m_AeroFactor * m_AerodynamicEffect * dt);
        rb.setVelocity(newVelocity);
        rb.setRotation(slerp(rb.rotation(), lookRotation(newVelocity, transform().up()),
                             m_AerodynamicEffect * dt));
    }
}

void AeroplaneController::CalculateLinearForces() {
    RigidBody& rb = *m_Rigidbody;
    Vec3 forces = EnginePower * transform().forward();
    Vec3 liftDirection = normalizedOrZero(glm::cross(rb.velocity(), transform().right()));
    // Lift fades as speed grows: the factor is 1 at rest, 0.5 at 150 and 0 at the default limit of
    // 300.
    float zeroLiftFactor = inverseLerp(m_ZeroLiftSpeed, 0.0f, ForwardSpeed);
    float liftPower = ForwardSpeed * ForwardSpeed * m_Lift * zeroLiftFactor * m_AeroFactor;
    forces += liftPower * liftDirection;
    rb.addForce(forces);
}

void AeroplaneController::CalculateTorque() {
    const Transform& t = transform();
    Vec3 torque = PitchInput * m_PitchEffect * t.right() + YawInput * m_YawEffect * t.up() -
                  RollInput * m_RollEffect * t.forward() +
                  m_BankedTurnAmount * m_BankedTurnEffect * t.up();
    m_Rigidbody->addTorque(torque * ForwardSpeed * m_AeroFactor);
}

void AeroplaneController::CalculateAltitude() {
    Vec3 position = transform().position();
    auto hit = world().physics().raycast(position - 10.0f * kUp, -kUp);
    // The ray starts ten units below the plane, so ten is added back; with no hit the world height
    // stands in.
    Altitude = hit ? hit->distance + 10.0f : position.y;
}

}  // namespace sky
