#pragma once
// The flight model of every plane: turns roll, pitch, yaw, throttle and air-brake inputs
// into throttle, drag, alignment with the nose, thrust, lift and control torques.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics_components.h"

namespace sky {

class AeroplaneController : public Component {
public:
    // Tuning, per plane.
    float m_MaxEnginePower = 40.0f;
    float m_Lift = 0.002f;
    float m_ZeroLiftSpeed = 300.0f;
    float m_RollEffect = 1.0f;
    float m_PitchEffect = 1.0f;
    float m_YawEffect = 0.2f;
    float m_BankedTurnEffect = 0.5f;
    float m_AerodynamicEffect = 0.02f;
    float m_AutoTurnPitch = 0.5f;
    float m_AutoRollLevel = 0.2f;
    float m_AutoPitchLevel = 0.2f;
    float m_AirBrakesEffect = 3.0f;
    float m_ThrottleChangeSpeed = 0.3f;
    float m_DragIncreaseFactor = 0.001f;

    // State, readable and writable.
    float Altitude = 0.0f;
    float Throttle = 0.0f;
    bool AirBrakes = false;
    float ForwardSpeed = 0.0f;
    float EnginePower = 0.0f;
    float SpeedEngine = 0.0f;  // engine power that MaxEnginePower1 applies
    float RollAngle = 0.0f;
    float PitchAngle = 0.0f;
    float RollInput = 0.0f;
    float PitchInput = 0.0f;
    float YawInput = 0.0f;
    float ThrottleInput = 0.0f;

    float MaxEnginePower() const { return m_MaxEnginePower; }
    // Write-only: whatever is assigned, the engine power becomes SpeedEngine.
    void MaxEnginePower1(float /*ignored*/) { m_MaxEnginePower = SpeedEngine; }

    // One step of the model; called once per physics step by the plane's input.
    void Move(float rollInput, float pitchInput, float yawInput, float throttleInput, bool airBrakes);
    void Immobilize() { m_Immobilized = true; }
    void Reset() { m_Immobilized = false; }

    bool immobilized() const { return m_Immobilized; }
    float aeroFactor() const { return m_AeroFactor; }
    float bankedTurnAmount() const { return m_BankedTurnAmount; }
    float originalDrag() const { return m_OriginalDrag; }

protected:
    void onStart() override;

private:
    void ClampInputs();
    void CalculateRollAndPitchAngles();
    void AutoLevel();
    void CalculateForwardSpeed();
    void ControlThrottle();
    void CalculateDrag();
    void CaluclateAerodynamicEffect();
    void CalculateLinearForces();
    void CalculateTorque();
    void CalculateAltitude();
    void initialise();

    float m_OriginalDrag = 0.0f;
    float m_OriginalAngularDrag = 0.0f;
    float m_AeroFactor = 0.0f;
    bool m_Immobilized = false;
    float m_BankedTurnAmount = 0.0f;
    Ref<RigidBody> m_Rigidbody;
    std::vector<Ref<WheelCollider>> m_WheelColliders;  // kept for the plane's wheels; unused
    bool initialised_ = false;
};

}  // namespace sky
