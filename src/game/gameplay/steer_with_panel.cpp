/*
 * Sets the two marks from the class-level Controls flag each time the panel is enabled, and on
 * closing returns the time scale to 1.
 */
#include "game/gameplay/steer_with_panel.h"

#include "engine/world.h"
#include "game/gameplay/aeroplane_user_control.h"

namespace sky {

void SteerWithPanel::onEnable() {
    const bool buttons = AeroplaneUserControl4Axis::Controls;
    if (GameObject* m = buttonsMark.get()) m->setActive(buttons);
    if (GameObject* m = tiltMark.get()) m->setActive(!buttons);
}

void SteerWithPanel::Close() {
    gameObject().setActive(false);
    world().time().timeScale = 1.0f;
}

}  // namespace sky
