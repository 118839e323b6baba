#pragma once
// The plane's engine note: each frame the plane's AudioSource (the looped "engine" drone)
// takes a pitch and a volume between their low and high settings by the flight model's
// throttle, so opening the throttle winds the engine up.
#include "engine/component.h"

namespace sky {

class EngineSound : public Component {
public:
    float minPitch = 0.7f;
    float maxPitch = 1.6f;
    float minVolume = 0.45f;
    float maxVolume = 0.9f;

protected:
    void onUpdate() override;
};

}  // namespace sky
