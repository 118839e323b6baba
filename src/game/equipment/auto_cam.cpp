#include "game/equipment/auto_cam.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_components.h"
#include "engine/world.h"

namespace sky {

void AutoCam::SetTarget(Transform* t) {
    target = t ? &t->gameObject() : nullptr;
    snapPending_ = true;
    watching_ = false;
    hasLastForward_ = false;
    leadAmount_ = 0.0f;
    lead_ = Vec3(0.0f);
}

void AutoCam::Watch(Transform* t) {
    target = t ? &t->gameObject() : nullptr;
    followed_ = target;
    snapPending_ = false;
    watching_ = true;
    hasLastForward_ = false;
}

Vec3 AutoCam::keptClear(const Vec3& aim, Vec3 at) const {
    const Vec3 span = at - aim;
    const float length = glm::length(span);
    if (length > 1e-4f) {
        const Vec3 dir = span / length;
        if (auto hit = world().physics().raycast(aim, dir, length + clearance))
            at = aim + dir * std::max(0.0f, hit->distance - clearance);
    }
    at.y = std::max(at.y, minHeight + clearance);
    return at;
}

void AutoCam::onLateUpdate() {
    GameObject* followedObject = target.get();
    if (!followedObject) {
        followed_ = nullptr;
        return;
    }
    const Transform& goalFrame = followedObject->transform();
    const Vec3 aim = goalFrame.position();
    // Watching, the rig films from behind and above along the target's heading alone, so a
    // wreck pointing at the ground is still filmed from the side.
    Vec3 watchFrom = aim + Vec3(0.0f, watchOffset.y, 0.0f);
    if (watching_) {
        Vec3 heading = goalFrame.forward();
        heading.y = 0.0f;
        if (glm::length(heading) > 1e-3f) {
            heading = glm::normalize(heading);
            const Vec3 side(heading.z, 0.0f, -heading.x);
            watchFrom += heading * watchOffset.z + side * watchOffset.x;
        } else {
            watchFrom += Vec3(0.0f, 0.0f, watchOffset.z);
        }
    }
    const Vec3 goal = keptClear(aim, watching_ ? watchFrom : goalFrame.transformPoint(offset));
    Transform& rig = transform();
    const Vec3 from = rig.position();
    const float dt = world().time().deltaTime;

    // How fast the target turns about the vertical: the lead goes towards the turn.
    Vec3 flat = goalFrame.forward();
    flat.y = 0.0f;
    float leadGoal = 0.0f;
    Vec3 right(0.0f);
    if (glm::length(flat) > 1e-3f) {
        flat = glm::normalize(flat);
        right = Vec3(flat.z, 0.0f, -flat.x);  // the left-handed frame's right of `flat`
        if (hasLastForward_ && dt > 0.0f && lookAhead > 0.0f) {
            const float turn = std::atan2(lastForward_.z * flat.x - lastForward_.x * flat.z, glm::dot(lastForward_, flat));
            leadGoal = std::clamp(turn / dt * lookAhead, -maxLookAhead, maxLookAhead);
        }
        lastForward_ = flat;
        hasLastForward_ = true;
    }

    const Ref<GameObject> current(followedObject);
    const bool snap = snapPending_ || !(followed_ == current) ||
                      glm::length(aim - from) > kSnapDistance;
    snapPending_ = false;
    followed_ = current;
    if (snap) {
        leadAmount_ = 0.0f;
        lead_ = Vec3(0.0f);
        rig.setPosition(goal);
        rig.setRotation(lookRotation(aim - goal));
        return;
    }
    // 1 - e^(-k dt) closes the same share of the gap per second at any frame rate.
    const float ease = 1.0f - std::exp(-std::max(0.0f, moveSpeed) * dt);
    // The lead eases sideways in the target's own frame, so a long turn holds it whole.
    leadAmount_ += (leadGoal - leadAmount_) * (1.0f - std::exp(-2.0f * dt));
    lead_ = right * leadAmount_;
    const Vec3 at = keptClear(aim, from + (goal - from) * ease);
    rig.setPosition(at);
    const Vec3 look = aim + lead_;
    if (look != at)
        rig.setRotation(slerp(rig.rotation(), lookRotation(look - at),
                              1.0f - std::exp(-std::max(0.0f, turnSpeed) * dt)));
}

}  // namespace sky
