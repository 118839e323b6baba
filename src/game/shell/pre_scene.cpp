#include "game/shell/pre_scene.h"

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "game/ads/ad_conditions.h"
#include "game/analytics/gdprs.h"
#include "game/analytics/logging.h"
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

void PreScene::LoadScene() {
    // Consent comes first: while the consent step is under way and holds the ads (its first
    // answer not come, or its form on screen unanswered) the gate waits, and after the answer it gives the app-open
    // ad held back meanwhile a moment to come up before the menu.
    if (GDPRS::consentStepUnderWay() && ads::consentHoldsFullScreenAds()) {
        if (!heldForConsent_) Logging::Log("PreScene: waiting for the consent answer");
        heldForConsent_ = true;
        invoke("LoadScene", kConsentRecheck);
        return;
    }
    if (heldForConsent_) {
        heldForConsent_ = false;
        invoke("LoadScene", kAfterConsent);
        return;
    }
    world().scenes().loadScene(1);
}

}  // namespace sky
