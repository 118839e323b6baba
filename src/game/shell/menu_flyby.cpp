#include "game/shell/menu_flyby.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/world.h"

namespace sky {
namespace {
constexpr float kTwoPi = 6.28318530718f;
}

void MenuFlyby::onStart() {
    if (!skybox.empty()) world().renderSettings().skybox = skybox;
    place(0.0);
}

void MenuFlyby::onUpdate() {
    // Unscaled: the menu's backdrop keeps flying whatever the game's time scale.
    elapsed_ += world().time().unscaledDeltaTime;
    place(elapsed_);
    if (GameObject* p = plane.get())
        if (MeshRenderer* mesh = p->getComponent<MeshRenderer>())
            mesh->spinAngle = std::fmod(mesh->spinAngle + kTwoPi * propellerTurnsPerSecond * world().time().unscaledDeltaTime, kTwoPi);
}

void MenuFlyby::place(double seconds) {
    const float r = std::max(radius, 1.0f);
    const float angle = static_cast<float>(std::fmod(seconds * speed / r, static_cast<double>(kTwoPi)));
    // Counter-clockwise seen from above, with a gentle rise and fall.
    const Vec3 at = center + Vec3(std::cos(angle) * r, 6.0f * std::sin(angle * 2.0f), std::sin(angle) * r);
    const Vec3 forward = glm::normalize(Vec3(-std::sin(angle), 0.0f, std::cos(angle)));
    // The turn's centre lies on the plane's left in this world's left-handed frame; a
    // positive roll about forward lowers the left wing.
    const Quat pose = lookRotation(forward) * glm::angleAxis(bank * kDeg2Rad, kForward);
    GameObject* p = plane.get();
    if (p) {
        p->transform().setPosition(at);
        p->transform().setRotation(pose);
    }
    GameObject* c = camera.get();
    if (!c) return;
    const float drift = std::sin(static_cast<float>(seconds) * kTwoPi / std::max(driftSeconds, 1.0f));
    // From behind and outside the loop, swinging to the plane's side and back.
    const float azimuth = (160.0f + 55.0f * drift) * kDeg2Rad, elevation = (3.0f + 4.0f * drift) * kDeg2Rad;
    const Vec3 right = glm::cross(kUp, forward);
    const Vec3 away = (forward * std::cos(azimuth) + right * std::sin(azimuth)) * std::cos(elevation) +
                      kUp * std::sin(elevation);
    const Vec3 eye = at + away * cameraDistance;
    // Aim off the plane so it stands at `screenOffset` of the view.
    const Camera* cam = c->getComponent<Camera>();
    const float halfHeight = std::tan((cam ? cam->fieldOfView : 60.0f) * 0.5f * kDeg2Rad) * cameraDistance;
    const float aspect = 16.0f / 9.0f;
    const Vec3 look = glm::normalize(at - eye);
    const Vec3 viewRight = glm::normalize(glm::cross(kUp, look));
    const Vec3 viewUp = glm::cross(look, viewRight);
    const Vec3 target = at - viewRight * (screenOffset.x * halfHeight * aspect) - viewUp * (screenOffset.y * halfHeight);
    c->transform().setPosition(eye);
    c->transform().setRotation(lookRotation(glm::normalize(target - eye)));
}

}  // namespace sky
