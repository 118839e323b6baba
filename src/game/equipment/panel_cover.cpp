/*
 * Keeps the covered objects switched off while its own object is live, hiding again in each late
 * update whatever was switched on meanwhile, and on disable brings back those it hid.
 */
#include "game/equipment/panel_cover.h"

#include <algorithm>

namespace sky {

void PanelCover::onEnable() {
    hidden_.clear();
    hide();
}

void PanelCover::onLateUpdate() { hide(); }

void PanelCover::hide() {
    for (const Ref<GameObject>& c : covers) {
        GameObject* o = c.get();
        // Objects already off are not recorded, so closing the panel leaves them off unless they
        // were switched on meanwhile.
        if (!o || !o->activeSelf() || o == &gameObject()) continue;
        o->setActive(false);
        if (std::find(hidden_.begin(), hidden_.end(), c) == hidden_.end()) hidden_.push_back(c);
    }
}

void PanelCover::onDisable() {
    // A scene going away closes its panels too: nothing comes back then.
    if (!gameObject().destroyed())
        for (const Ref<GameObject>& c : hidden_)
            if (GameObject* o = c.get(); o && !o->destroyed()) o->setActive(true);
    hidden_.clear();
}

}  // namespace sky
