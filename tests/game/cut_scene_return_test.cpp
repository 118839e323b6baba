// Mode 3's mid-level cut-scene: the plane vanishes at the cut-scene mark and, when the
// cut-scene ends, flies on from the entry's new position, never from where it vanished.
#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "game/gameplay/level_director.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(CutSceneReturn, ThePlaneFliesOnFromTheNewPosition) {
    test::TestWorld w;
    Autopilot pilot(*w, Autopilot::Goal::FlyTheRoute);
    w->store().setInt("Mode", 2);
    w->store().setInt("Mode3_Level", 0);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w->setPlatformEvents([&] { pilot.step(); });
    w->frame(1.0f / 60);
    DidaHandler* director = DidaHandler::instance.get();
    ASSERT_TRUE(director);
    ASSERT_LT(static_cast<size_t>(director->currentLevel), director->mode3levels.size());
    GameObject* at = director->mode3levels[static_cast<size_t>(director->currentLevel)].NewPosition.get();
    GameObject* plane = director->Player.get();
    ASSERT_TRUE(at && plane);

    // Until the plane vanishes at the mark, then until the cut-scene brings it back.
    auto flyUntil = [&](bool active) {
        for (int i = 0; i < 60 * 120 && plane->activeSelf() != active; ++i) w->frame(1.0f / 60);
        return plane->activeSelf() == active;
    };
    ASSERT_TRUE(flyUntil(false));
    const Vec3 vanished = plane->transform().position();
    ASSERT_TRUE(flyUntil(true));
    const Vec3 target = at->transform().position();
    ASSERT_GT(glm::distance(vanished, target), 50.0f);  // a real jump
    const float speed = glm::length(plane->getComponent<RigidBody>()->velocity());
    // Frame by frame for a second: it stays on a flight out of the new position.
    for (int i = 1; i <= 60; ++i) {
        w->frame(1.0f / 60);
        const float flown = glm::distance(plane->transform().position(), target);
        ASSERT_LT(flown, (speed + 20.0f) * (static_cast<float>(i) / 60.0f) + 1.0f) << "frame " << i;
    }
    EXPECT_GT(glm::distance(plane->transform().position(), vanished), 50.0f);
}

}  // namespace
}  // namespace sky
