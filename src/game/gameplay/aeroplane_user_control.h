#pragma once
// The plane's input: every physics step it reads the steering buttons or the tilt axes,
// turns them into roll and pitch corrections towards target angles, and flies the model.
// Every frame the arrow keys press the steering buttons' flags (steering.h); a new flight
// asks for the tilt to be calibrated.
#include "engine/component.h"
#include "engine/input.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/steering.h"

namespace sky {

class AeroplaneUserControl4Axis : public Component {
public:
    // Steering flags shared by every plane, written by the buttons and the level set-up.
    static inline bool up = false;
    static inline bool Low = false;
    static inline bool Left = false;
    static inline bool Right = false;
    static inline bool Controls = false;
    static inline bool uppress = false;
    static inline bool uppressRollRight = false;
    static inline bool uppressRollLeft = false;
    static void resetClassFlags();

    float maxRollAngle = 80.0f;   // degrees
    float maxPitchAngle = 80.0f;  // degrees

    void AdjustInputForMobileControls(float& roll, float& pitch, float& throttle);

    float lastThrottle() const { return m_Throttle; }
    float lastYaw() const { return m_Yaw; }
    bool lastAirBrakes() const { return m_AirBrakes; }
    AeroplaneController* aeroplane() const { return m_Aeroplane.get(); }

protected:
    void onCreate() override;
    void onFixedUpdate() override;
    void onUpdate() override;
    void onDisable() override;

private:
    Ref<AeroplaneController> m_Aeroplane;
    float m_Throttle = 0.0f;
    bool m_AirBrakes = false;
    float m_Yaw = 0.0f;
    // The controls it reads every physics step, looked up once.
    AxisId rollAxis_, pitchAxis_, yawAxis_, throttleAxis_;
    ButtonId fireButton_;
    steering::ArrowKeys arrows_;
};

}  // namespace sky
