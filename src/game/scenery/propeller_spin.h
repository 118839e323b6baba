#pragma once
// Turns the propeller of its plane's model with the engine: faster as the throttle opens,
// idling when it is shut, still when the plane has been immobilised (game time stopped).
#include "engine/component.h"

namespace sky {

class PropellerSpin : public Component {
public:
    float idleTurnsPerSecond = 4.0f;
    float fullTurnsPerSecond = 30.0f;

protected:
    void onUpdate() override;
};

}  // namespace sky
