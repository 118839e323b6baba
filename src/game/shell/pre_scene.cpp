/*
 * Swaps the privacy panel for the loading panel and schedules the move to the next scene. The
 * start and the accept button share one helper for this.
 */
#include "game/shell/pre_scene.h"

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"

namespace sky {

void PreScene::onStart() {
    world().store().setInt("privacy", 1);
    if (world().store().getInt("privacy", 0) == 1) {
        showLoadingAndWait();
    } else {
        if (GameObject* p = LoadingPanel.get()) p->setActive(false);
        if (GameObject* p = privacyPanel.get()) p->setActive(true);
    }
}

void PreScene::showLoadingAndWait() {
    if (GameObject* p = privacyPanel.get()) p->setActive(false);
    if (GameObject* p = LoadingPanel.get()) p->setActive(true);
    // The method is named by the same string that shell_types.cpp registers, so a rename has to
    // cover both.
    invoke("LoadScene", 10.0f);
}

void PreScene::PrivacyAccept() {
    world().store().setInt("privacy", 1);
    showLoadingAndWait();
}

void PreScene::PrivacyRead() { world().app().openURL(privacyPolicyUrl); }

// The target is a position in the build list, so reordering that list changes the scene loaded.
void PreScene::LoadScene() { world().scenes().loadScene(1); }

}  // namespace sky
