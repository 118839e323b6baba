/*
 * Moves the camera rig once per late update, either jumping straight to its place or easing
 * towards it. SetTarget only records the wish; the move itself waits for onLateUpdate.
 */
#include "game/equipment/auto_cam.h"

#include "engine/world.h"

namespace sky {

void AutoCam::SetTarget(Transform* t) {
    target = t ? &t->gameObject() : nullptr;
    snapPending_ = true;
}

void AutoCam::onLateUpdate() {
    GameObject* followedObject = target.get();
    if (!followedObject) {
        // Forgetting the old target makes the rig snap when one appears again, even if it is the
        // same object.
        followed_ = nullptr;
        return;
    }
    const Transform& goalFrame = followedObject->transform();
    const Vec3 aim = goalFrame.position();
    const Vec3 goal = goalFrame.transformPoint(offset);
    Transform& rig = transform();
    const Vec3 from = rig.position();

    const Ref<GameObject> current(followedObject);
    // The distance runs from the rig to the target itself, not to the goal. The default offset is
    // about 16.8 long, far below the limit of 300, so normal following does not trigger a snap.
    const bool snap = snapPending_ || !(followed_ == current) ||
                      glm::length(aim - from) > kSnapDistance;
    snapPending_ = false;
    followed_ = current;
    if (snap) {
        rig.setPosition(goal);
        rig.setRotation(lookRotation(aim - goal));
        return;
    }
    // 1 - e^(-k dt) closes the same share of the gap per second at any frame rate.
    const float dt = world().time().deltaTime;
    // With moveSpeed 4 and a 0.1 s frame the rig covers 1 - e^-0.4, about 33% of the gap; two
    // frames of 0.05 s cover the same. The clamp to 0 keeps a negative speed from driving the rig
    // away.
    const Vec3 at = from + (goal - from) * (1.0f - std::exp(-std::max(0.0f, moveSpeed) * dt));
    rig.setPosition(at);
    // A rig exactly on the target has no direction to look in, so it keeps its rotation.
    if (aim != at)
        rig.setRotation(slerp(rig.rotation(), lookRotation(aim - at),
                              1.0f - std::exp(-std::max(0.0f, turnSpeed) * dt)));
}

}  // namespace sky
