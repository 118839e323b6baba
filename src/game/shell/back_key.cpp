#include "game/shell/back_key.h"

#include "engine/ui/button.h"
#include "engine/world.h"

namespace sky {

void BackKey::Back() {
    Button* b = button.get();
    if (!b || !b->interactable || !b->isActiveAndEnabled()) return;
    for (const Ref<GameObject>& blocker : blockers)
        if (blocker && blocker->activeInHierarchy()) return;
    b->click();
}

void BackKey::onUpdate() {
    if (world().input().getKeyDown(kKey)) Back();
}

void BackKey::onFocus(bool focused) {
    if (focused || !pauseOnFocusLoss) return;
    for (const ScreenOverlay& o : world().app().overlays().items())
        if (o.fullScreen) return;  // the game's own ad took the focus; it gives it back when closed
    Back();
}

}  // namespace sky
