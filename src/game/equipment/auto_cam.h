#pragma once
// The follow camera rig: eases towards a point behind and above its target, in the target's
// frame, and turns to look at it.
#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class AutoCam : public Component {
public:
    // Beyond this the target has teleported (a level start, a reset): no easing across it.
    static constexpr float kSnapDistance = 300.0f;

    Ref<GameObject> target;
    Vec3 offset{0.0f, 5.0f, -16.0f};  // in the target's frame
    float moveSpeed = 4.0f;           // per second, exponential
    float turnSpeed = 3.0f;

    // Follows `t` (nullptr: nothing) and snaps to it in the next late step.
    void SetTarget(Transform* t);

protected:
    void onLateUpdate() override;

private:
    Ref<GameObject> followed_;  // the target of the last late step
    bool snapPending_ = false;
};

}  // namespace sky
