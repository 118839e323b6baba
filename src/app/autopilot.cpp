/*
 * Plays a level by writing input axes and pressing on-screen buttons, leaving the plane's own
 * state alone. Each step() checks in order: an end panel or an inactive plane makes it let go of
 * the controls, and steering waits until tilt is chosen. It then hands steerTowards() one target,
 * the nearest obstacle or the next route point. The route index and the firing flag carry over
 * from step to step.
 */
#include "app/autopilot.h"

#include <cmath>

#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/gameplay/steering.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {


constexpr float kMaxBank = 60.0f * kDeg2Rad;
constexpr float kMaxClimb = 20.0f * kDeg2Rad;
constexpr float kSafeAltitude = 80.0f;
constexpr float kReachRadius = 70.0f;

// Brings the difference of two headings within half a turn, so the plane turns the short way
// round: 6.0 becomes about -0.28.
float wrapAngle(float a) {
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
}

}  // namespace

// Null when the button is missing, inactive or not interactable. While the handle is empty, each
// call looks the path up again.
Button* Autopilot::live(Control& control) {
    if (!control.button)
        if (GameObject* o = world_.find(control.path)) control.button = o->getComponent<Button>();
    Button* b = control.button.get();
    return b && b->isActiveAndEnabled() && b->interactable ? b : nullptr;
}

Autopilot::Outcome Autopilot::outcome() const {
    PlaneExplosionController* p = PlaneExplosionController::instance.get();
    if (!p) return Outcome::None;
    if (p->GameCompletePanel && p->GameCompletePanel->activeInHierarchy()) return Outcome::Complete;
    if (p->GameFailPanel && p->GameFailPanel->activeInHierarchy()) return Outcome::Fail;
    return Outcome::None;
}

// A player would open the control panel and choose tilt: the axes then steer smoothly.
bool Autopilot::useTiltSteering() {
    if (!steering::buttonsSteer(world_)) return true;
    // The tilt button is tried first, so settings is clicked only while tilt cannot be. The answer
    // is false even after a click: steering starts on a later step, once the buttons no longer
    // steer.
    if (Button* b = live(tilt_)) b->click();
    else if (Button* b = live(settings_)) b->click();
    return false;
}

GameObject* Autopilot::route() const {
    DidaHandler* d = DidaHandler::instance.get();
    return d ? d->levelRoute() : nullptr;
}

GameObject* Autopilot::nearestObstacle(GameObject& plane) const {
    GameObject* best = nullptr;
    float bestDistance = 1e30f;
    const Vec3 at = plane.transform().position();
    boxes_.clear();
    for (GameObject* r : world_.roots()) r->getComponentsInChildren(boxes_);
    for (BoxCollider* b : boxes_) {
        GameObject& o = b->gameObject();
        // Obstacles are active, solid boxes on untagged objects. Their distance is taken to the
        // object's origin, not to the box's surface.
        if (!b->isActiveAndEnabled() || b->isTrigger || !o.compareTag("Untagged")) continue;
        float d = glm::distance(at, o.transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = &o;
        }
    }
    return best;
}

Autopilot::Autopilot(World& world, Goal goal)
    : world_(world),
      goal_(goal),
      roll_(world.input().axisId("Mouse X")),
      pitch_(world.input().axisId("Mouse Y")),
      yaw_(world.input().axisId("Horizontal")),
      throttle_(world.input().axisId("Vertical")) {}

void Autopilot::releaseControls() {
    Input& in = world_.input();
    in.setAxis(roll_, 0.0f);
    in.setAxis(pitch_, 0.0f);
    in.setAxis(yaw_, 0.0f);
    if (Button* b = firing_ ? live(fire_) : nullptr) b->pointerUp();
    firing_ = false;
}

void Autopilot::steerTowards(GameObject& plane, const Vec3& target, bool keepHeight) {
    Input& in = world_.input();
    const Transform& t = plane.transform();
    const Vec3 to = target - t.position();
    const Vec3 forward = t.forward();
    const float heading = std::atan2(forward.x, forward.z);
    const float error = wrapAngle(std::atan2(to.x, to.z) - heading);  // > 0: the target is to the right
    const float horizontal = std::sqrt(to.x * to.x + to.z * to.z);
    float climb = clampf(std::atan2(to.y, std::max(horizontal, 1.0f)), -kMaxClimb, kMaxClimb);
    auto* aero = plane.getComponent<AeroplaneController>();
    // Below the safe altitude the full 20 degree climb replaces whatever the target's height asks
    // for.
    if (keepHeight && aero && aero->Altitude < kSafeAltitude) climb = kMaxClimb;
    // A crash run may need a steep dive, so its climb is worked out afresh with a limit of 1.2
    // radians, about 69 degrees.
    if (!keepHeight) climb = clampf(std::atan2(to.y, std::max(horizontal, 1.0f)), -1.2f, 1.2f);
    const float bank = clampf(error * 1.5f, -1.0f, 1.0f) * kMaxBank;
    // A steep bank drops the nose: ask for a little more climb while turning.
    const float turnLift = std::abs(std::sin(bank)) * 0.25f;
    // The axes carry the wanted angle as a share of 80 degrees. An error of 0.2 radians gives a
    // bank of 0.3 * 60 = 18 degrees and a roll of 0.225; a climb is negative on the pitch axis.
    in.setAxis(roll_, bank / (80.0f * kDeg2Rad));
    in.setAxis(pitch_, clampf(-(climb + turnLift) / (80.0f * kDeg2Rad), -1.0f, 1.0f));
    in.setAxis(yaw_, clampf(error * 2.0f, -1.0f, 1.0f));
    if (aero) {
        const float speed = aero->ForwardSpeed;
        // Between 75 and 100 the throttle rests at zero, which keeps it from swinging between its
        // two ends.
        in.setAxis(throttle_, speed < 75.0f ? 1.0f : (speed > 100.0f ? -1.0f : 0.0f));
    }
    // Fire at a target when it sits in the sights.
    GameObject* r = route();
    const bool shootPoint = r && routeIndex_ < r->transform().childCount() &&
                            r->transform().child(routeIndex_)->gameObject().name().rfind("Shoot", 0) == 0;
    const float vertical = std::atan2(to.y, std::max(horizontal, 1.0f)) - std::asin(clampf(forward.y, -1.0f, 1.0f));
    const bool inSights = std::abs(error) < 0.06f && std::abs(vertical) < 0.06f && horizontal < 700.0f;
    Button* fireButton = live(fire_);
    const bool fire = shootPoint && inSights && fireButton;
    // The pointer goes down once as firing starts and up once as it ends, so the button stays held
    // in between.
    if (fire && !firing_) fireButton->pointerDown();
    if (!fire && firing_ && fireButton) fireButton->pointerUp();
    firing_ = fire;
}

void Autopilot::step() {
    if (outcome() != Outcome::None) {
        releaseControls();
        return;
    }
    DidaHandler* d = DidaHandler::instance.get();
    GameObject* plane = d ? d->Player.get() : nullptr;
    // Comes before the plane check, so the button is pressed even while the plane is inactive.
    if (Button* b = live(water_)) b->click();
    if (!plane || !plane->activeInHierarchy()) {
        releaseControls();  // a cut-scene holds the plane
        return;
    }
    if (!useTiltSteering()) return;

    if (goal_ == Goal::Crash) {
        if (GameObject* obstacle = nearestObstacle(*plane)) {
            steerTowards(*plane, obstacle->transform().position(), false);
        } else {
            world_.input().setAxis(pitch_, 0.75f);  // no building: the ground will do
        }
        return;
    }

    GameObject* r = route();
    if (!r) return;
    if (flown_.get() != r) {
        flown_ = Ref<GameObject>(r);
        routeIndex_ = 0;
    }
    const Transform& points = r->transform();
    const Vec3 at = plane->transform().position();
    const Vec3 forward = plane->transform().forward();
    // One step can tick off several points. A point behind the nose and within 250 on the flat
    // counts as passed even if missed by more than 70; otherwise the plane would turn back for it.
    while (routeIndex_ < points.childCount()) {
        const Vec3 p = points.child(routeIndex_)->position();
        const Vec3 to = p - at;
        const float flat = std::sqrt(to.x * to.x + to.z * to.z);
        const bool reached = glm::length(to) < kReachRadius;
        const bool passed = flat < 250.0f && (to.x * forward.x + to.z * forward.z) < 0.0f;
        if (!reached && !passed) break;
        ++routeIndex_;
    }
    if (routeIndex_ >= points.childCount()) {
        // Past the last point: fly on and let the goal do its work.
        steerTowards(*plane, at + forward * 500.0f, true);
        return;
    }
    steerTowards(*plane, points.child(routeIndex_)->position(), true);
}

}  // namespace sky
