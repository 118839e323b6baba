/*
 * Advances the renderer's spin angle each frame at a rate set by the throttle; without a plane
 * controller it idles.
 */
#include "game/scenery/propeller_spin.h"

#include <cmath>

#include "engine/mesh_renderer.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"

namespace sky {

void PropellerSpin::onUpdate() {
    MeshRenderer* renderer = getComponent<MeshRenderer>();
    if (!renderer) return;
    const AeroplaneController* plane = getComponent<AeroplaneController>();
    const float throttle = plane ? clamp01(plane->Throttle) : 0.0f;
    // At the default rates half throttle gives 4 + 26 * 0.5 = 17 turns a second.
    const float turns = idleTurnsPerSecond + (fullTurnsPerSecond - idleTurnsPerSecond) * throttle;
    constexpr float kTwoPi = 6.28318530718f;
    // The wrap keeps the angle small, so float precision holds.
    renderer->spinAngle = std::fmod(renderer->spinAngle + turns * kTwoPi * world().time().deltaTime, kTwoPi);
}

}  // namespace sky
