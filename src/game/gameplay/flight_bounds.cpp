/*
 * Each physics step puts the plane into the first case that fits: crashed, already won, touching
 * the sea, inside the edges, or outside them. Only the last case runs the countdown, kept in
 * outsideFor_, where a negative value means inside. A failure clears the countdown and goes to the
 * outcome controller's Crash, after which the crashed case takes over.
 */
#include "game/gameplay/flight_bounds.h"

#include <cmath>
#include <string>

#include "engine/physics/physics_components.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"

namespace sky {

float FlightBounds::secondsLeft() const {
    return outside() ? std::max(0.0f, turnBackSeconds - outsideFor_) : turnBackSeconds;
}

// Tests the point in the zone's own frame, so a turned or scaled zone still works with a plain box
// test. Faces count as inside; a zone that is gone, inactive or without a box is skipped.
bool FlightBounds::inWaterZone(const Vec3& p) const {
    for (const Ref<GameObject>& z : waterZones) {
        const GameObject* zone = z.get();
        if (!zone || !zone->activeInHierarchy()) continue;
        const BoxCollider* box = zone->getComponent<BoxCollider>();
        if (!box) continue;
        const Vec3 local = zone->transform().inverseTransformPoint(p) - box->center;
        const Vec3 half = box->size * 0.5f;
        if (std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z) return true;
    }
    return false;
}

void FlightBounds::showWarning(bool show) {
    if (GameObject* w = warning.get())
        if (w->activeSelf() != show) w->setActive(show);
    // Forgets the last number shown, so the next warning writes its text again even if it starts
    // at the same number.
    if (!show) shownCount_ = -1;
}

void FlightBounds::onFixedUpdate() {
    PlaneExplosionController* outcome = getComponent<PlaneExplosionController>();
    if (outcome && outcome->crashed()) {
        outsideFor_ = -1.0f;
        showWarning(false);
        // The wreck flies on under physics alone, but the sea is the floor of the world:
        // it comes to rest on the surface instead of sinking below everything.
        const GameObject* s = sea.get();
        RigidBody* body = getComponent<RigidBody>();
        // Making the body kinematic below also ends this branch, so the wreck is settled only
        // once.
        if (s && body && !body->isKinematic) {
            const float surface = s->transform().position().y;
            Vec3 p = transform().position();
            // With the surface at 0 and a clearance of 1.5, a wreck whose origin is at 1.2 is
            // lifted to 1.5 and stopped there.
            if (p.y - clearance <= surface) {
                body->setVelocity(Vec3(0.0f));
                body->setAngularVelocity(Vec3(0.0f));
                body->setKinematic(true);
                p.y = surface + clearance;
                transform().setPosition(p);
            }
        }
        return;
    }
    // A won flight flies on past its goal while the win plays out: its edge and its sea no
    // longer end it (no fail panel over the complete panel).
    if (DidaHandler::iswin || (outcome && outcome->GameCompletePanel && outcome->GameCompletePanel->activeInHierarchy())) {
        if (outside()) showWarning(false);
        outsideFor_ = -1.0f;
        return;
    }
    const Vec3 p = transform().position();
    auto crash = [&](const char* reason) {
        outsideFor_ = -1.0f;
        showWarning(false);
        if (outcome) outcome->Crash(reason);
    };

    if (const GameObject* s = sea.get()) {
        if (p.y - clearance <= s->transform().position().y && !inWaterZone(p)) return crash(kSeaReason);
    }

    // The bounds are 2D: their y members hold world z. A plane exactly on an edge is still inside.
    const bool out = p.x < worldMin.x || p.x > worldMax.x || p.z < worldMin.y || p.z > worldMax.y;
    if (!out) {
        if (outside()) showWarning(false);
        outsideFor_ = -1.0f;
        return;
    }
    // The first step outside starts the count at 0, and later steps add their time.
    outsideFor_ = outside() ? outsideFor_ + world().time().deltaTime : 0.0f;
    if (outsideFor_ >= turnBackSeconds) return crash(kOutReason);
    showWarning(true);
    // Rounding up shows 10 from the start until a full second has passed, then 9; the text is
    // rewritten only when the number changes.
    const int count = static_cast<int>(std::ceil(turnBackSeconds - outsideFor_));
    if (count != shownCount_) {
        shownCount_ = count;
        if (Text* t = warningCount.get()) t->setText(std::to_string(count));
    }
}

}  // namespace sky
