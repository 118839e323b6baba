#pragma once
// A target to shoot: every bullet that reaches it counts a kill for the level director, and
// the kill that equals `targetUpdate` wins the level on the spot.
#include "engine/component.h"

namespace sky {

class TargetCount : public Component {
public:
    int targetUpdate = 0;
    Ref<GameObject> Explosion;

protected:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
