#include "game/shell/tilt_status.h"

#include "engine/ui/button.h"
#include "engine/world.h"

namespace sky {

void TiltStatus::Recentre() {
    world().input().requestTiltRecentre();
    world().log().info("Tilt: the present hold is level");
}

void TiltStatus::follow() {
    const int available = world().input().tiltAvailable() ? 1 : 0;
    if (available == shown_) return;  // the button's state is touched only when the answer changes
    shown_ = available;
    if (GameObject* n = notice.get()) n->setActive(!available);
    if (Button* b = tiltButton.get()) b->interactable = available;
}

}  // namespace sky
