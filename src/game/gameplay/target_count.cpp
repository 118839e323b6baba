/*
 * Counts bullet hits and wins the level when the count reaches this target's goal. The tally lives
 * on the director, so hits on different targets add up in one number, while each target keeps its
 * own goal.
 */
#include "game/gameplay/target_count.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"

namespace sky {

void TargetCount::onTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag();
    world().log().info("hello bullet" + tag);
    if (tag != "Bullet") return;
    world().log().info("hello bullet11111" + tag);
    if (DidaHandler* director = DidaHandler::instance.get()) {
        director->TargetKill += 1;
        // Tested for equality, so the win fires as the count lands on the goal: with targetUpdate
        // 5, kill 5 wins and kill 6 does not repeat it.
        if (director->TargetKill == targetUpdate) {
            DidaHandler::iswin = true;
            director->GameLevelComplete();
            PlaneExplosionController* outcome = PlaneExplosionController::instance.get();
            if (GameObject* panel = outcome ? outcome->GameCompletePanel.get() : nullptr)
                panel->setActive(true);
            else
                world().log().error("TargetCount on '" + gameObject().path() +
                                    "': no complete panel to open for the win");
        }
    } else {
        world().log().error("TargetCount on '" + gameObject().path() +
                            "': no level director to count the kill");
    }
    // Runs with or without a director.
    world().destroy(gameObject(), 2.0f);
    if (GameObject* explosion = Explosion.get()) explosion->setActive(true);
}

}  // namespace sky
