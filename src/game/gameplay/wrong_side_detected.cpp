#include "game/gameplay/wrong_side_detected.h"

#include "engine/physics/physics_components.h"
#include "engine/world.h"

namespace sky {

void WrongSideDetected::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("wrongway")) return;
    if (GameObject* text = WrongwayText.get()) text->setActive(true);
    // Each entry closes the warning on its own schedule; an earlier one is not pushed back.
    invoke("waitforclose", 10.0f);
    world().log().info("wrongway");
}

void WrongSideDetected::waitforclose() {
    if (GameObject* text = WrongwayText.get()) text->setActive(false);
}

}  // namespace sky
