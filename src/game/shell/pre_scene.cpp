#include "game/shell/pre_scene.h"

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "game/state/saved_settings.h"

namespace sky {

void PreScene::onStart() {
    saved::Privacy.set(world().store(), true);
    if (saved::Privacy.get(world().store())) {
        showLoadingAndWait();
    } else {
        if (GameObject* p = LoadingPanel.get()) p->setActive(false);
        if (GameObject* p = privacyPanel.get()) p->setActive(true);
    }
}

void PreScene::showLoadingAndWait() {
    if (GameObject* p = privacyPanel.get()) p->setActive(false);
    if (GameObject* p = LoadingPanel.get()) p->setActive(true);
    invoke("LoadScene", kWaitSeconds);
    waitStartedAt_ = world().time().time;
}

void PreScene::onUpdate() {
    // Scaled time, as the scheduled load counts it: a paused game holds the bar too.
    if (waitStartedAt_ < 0.0) return;
    if (Image* bar = loadingBar.get())
        bar->setFillAmount(static_cast<float>((world().time().time - waitStartedAt_) / kWaitSeconds));
}

void PreScene::PrivacyAccept() {
    saved::Privacy.set(world().store(), true);
    showLoadingAndWait();
}

void PreScene::PrivacyRead() { world().app().openURL(privacyPolicyUrl); }

void PreScene::LoadScene() { world().scenes().loadScene(1); }

}  // namespace sky
