#include "game/game_types.h"

#include "engine/class_flags.h"
#include "engine/engine_types.h"
#include "engine/type_registry.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/buttons_controller.h"
#include "game/gameplay/flight_test_rig.h"
#include "game/shell/preference_manager.h"

namespace sky {

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerEngineTypes();
    auto& r = TypeRegistry::global();
    using A = AeroplaneController;
    r.add<A>("AeroplaneController")
        .field("m_MaxEnginePower", &A::m_MaxEnginePower)
        .field("m_Lift", &A::m_Lift)
        .field("m_ZeroLiftSpeed", &A::m_ZeroLiftSpeed)
        .field("m_RollEffect", &A::m_RollEffect)
        .field("m_PitchEffect", &A::m_PitchEffect)
        .field("m_YawEffect", &A::m_YawEffect)
        .field("m_BankedTurnEffect", &A::m_BankedTurnEffect)
        .field("m_AerodynamicEffect", &A::m_AerodynamicEffect)
        .field("m_AutoTurnPitch", &A::m_AutoTurnPitch)
        .field("m_AutoRollLevel", &A::m_AutoRollLevel)
        .field("m_AutoPitchLevel", &A::m_AutoPitchLevel)
        .field("m_AirBrakesEffect", &A::m_AirBrakesEffect)
        .field("m_ThrottleChangeSpeed", &A::m_ThrottleChangeSpeed)
        .field("m_DragIncreaseFactor", &A::m_DragIncreaseFactor)
        .field("Throttle", &A::Throttle)
        .field("SpeedEngine", &A::SpeedEngine)
        .op("Immobilize", &A::Immobilize)
        .op("Reset", &A::Reset);
    r.add<AeroplaneUserControl4Axis>("AeroplaneUserControl4Axis")
        .field("maxRollAngle", &AeroplaneUserControl4Axis::maxRollAngle)
        .field("maxPitchAngle", &AeroplaneUserControl4Axis::maxPitchAngle);
    using B = buttonscontroller;
    r.add<B>("buttonscontroller")
        .op("UP_pointerDown", &B::UP_pointerDown)
        .op("UP_pointerUp", &B::UP_pointerUp)
        .op("Down_pointerDown", &B::Down_pointerDown)
        .op("Down_pointerUp", &B::Down_pointerUp)
        .op("Right_pointerDown", &B::Right_pointerDown)
        .op("Right_pointerUp", &B::Right_pointerUp)
        .op("Left_pointerDown", &B::Left_pointerDown)
        .op("Left_pointerUp", &B::Left_pointerUp);
    r.add<PreferenceManager>("PreferenceManager");
    r.add<TriggerCounter>("TriggerCounter").field("countTag", &TriggerCounter::countTag);
    r.add<FlightTestRig>("FlightTestRig")
        .field("buttonSteering", &FlightTestRig::buttonSteering)
        .field("plane", &FlightTestRig::plane)
        .field("reportEvery", &FlightTestRig::reportEvery);

    ClassFlags::registerReset(&AeroplaneUserControl4Axis::resetClassFlags);
}

}  // namespace sky
