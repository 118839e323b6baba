#pragma once
// The follow camera rig: eases towards a point behind and above its target, in the target's
// frame, and turns to look at it, leading a little into turns. It never stands inside what
// it films around: a solid collider between the target and the rig's place brings the rig
// in front of it, and the rig stays above `minHeight` (the sea).
#include <limits>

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
    // Look-ahead in turns: the look point leads the target sideways by this many metres per
    // radian a second of its turn, up to `maxLookAhead`, eased in and out.
    float lookAhead = 0.0f;
    float maxLookAhead = 8.0f;
    // How far the rig keeps from a solid surface between it and the target.
    float clearance = 1.0f;
    float minHeight = -std::numeric_limits<float>::infinity();
    // Where the rig films from while it watches (Watch): further back, for the whole blast,
    // in the frame of the target's heading (level, whatever its pitch).
    Vec3 watchOffset{0.0f, 10.0f, -32.0f};

    // Follows `t` (nullptr: nothing) and snaps to it in the next late step.
    void SetTarget(Transform* t);
    // Turns to watch `t` from where the rig stands, easing on from there (a crash: the rig
    // stays outside what the plane hit and films the explosion).
    void Watch(Transform* t);

    // The look point's sideways lead of the last step.
    Vec3 lead() const { return lead_; }

protected:
    void onLateUpdate() override;

private:
    // `at` moved in front of any solid surface between `aim` and it, and above `minHeight`.
    Vec3 keptClear(const Vec3& aim, Vec3 at) const;

    Ref<GameObject> followed_;  // the target of the last late step
    bool snapPending_ = false;
    bool watching_ = false;
    bool hasLastForward_ = false;
    Vec3 lastForward_{0.0f, 0.0f, 1.0f};
    float leadAmount_ = 0.0f;  // metres to the right
    Vec3 lead_{0.0f};
};

}  // namespace sky
