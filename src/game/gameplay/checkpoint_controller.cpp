/*
 * The Player's first entry adds one to the shared level director's counter, switches the sound
 * object on and schedules wait to switch it off. Later entries are only logged.
 */
#include "game/gameplay/checkpoint_controller.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"

namespace sky {

void CheckPointController::onStart() { ismarked = false; }

void CheckPointController::onTriggerEnter(Collider& other) {
    const std::string& tag = other.gameObject().tag();
    world().log().info("tag" + tag);
    if (tag != "Player" || ismarked) return;
    if (DidaHandler* director = DidaHandler::instance.get())
        director->levelwiseCheckpoint_Counter += 1;
    else
        world().log().error("CheckPointController on '" + gameObject().path() +
                            "': no level director to count the checkpoint");
    world().log().info("SoundON");
    if (GameObject* sound = SoundControll.get()) sound->setActive(true);
    invoke("wait", 1.0f);
    // Set even when no director was found, so passing again neither repeats that error nor
    // restarts the sound.
    ismarked = true;
}

void CheckPointController::wait() {
    world().log().info("SoundOFF");
    if (GameObject* sound = SoundControll.get()) sound->setActive(false);
}

}  // namespace sky
