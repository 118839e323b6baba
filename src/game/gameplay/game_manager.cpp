/*
 * Carries out the in-level buttons by changing the time scale, switching objects on and off, and
 * asking the loader for the next scene. It reaches the director, the outcome controller, the ads
 * and the loader through their shared instances, and skips a step whose instance or object is
 * absent. Pausing and resuming must stay paired, because both the time scale and the player's
 * active state are changed.
 */
#include "game/gameplay/game_manager.h"

#include "engine/store/key_value_store.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/shell/async_loading.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {
void setActive(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->setActive(active);
}
GameObject* player() {
    DidaHandler* d = DidaHandler::instance.get();
    return d ? d->Player.get() : nullptr;
}
// Does nothing when there is no outcome controller or it has no slider.
void slideToZero() {
    if (PlaneExplosionController* p = PlaneExplosionController::instance.get())
        if (Slider* s = p->Slide.get()) s->setValue(0.0f);
}
void addCoins(World& w) { saved::TotalEarning.add(w.store(), 500); }
}  // namespace

void GameManager::onCreate() { instance = this; }

void GameManager::onStart() {
    loading = false;
    // Time must run when the level starts, even if a pause left the scale at 0.
    world().time().timeScale = 1.0f;
}

void GameManager::offerInterstitial() {
    if (AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get()) ads->ShowInterstitial();
}

// Stops scaled time and also switches the player object off; ReSumeBtn undoes both.
void GameManager::GamePause() {
    world().time().timeScale = 0.0f;
    if (GameObject* p = player()) p->setActive(false);
}

void GameManager::ReSumeBtn() {
    offerInterstitial();
    world().time().timeScale = 1.0f;
    if (GameObject* p = player()) p->setActive(true);
}

void GameManager::ReStartBtn() {
    offerInterstitial();
    world().time().timeScale = 1.0f;
    slideToZero();
}

void GameManager::ReStartBtn_GamePlay() {
    offerInterstitial();
    world().time().timeScale = 1.0f;
    slideToZero();
    // The 0 selects the mode and the -1 is the amount added, so a saved level of 5 becomes 4.
    saved::ModeLevel.add(world().store(), 0, -1);  // mode 1's level, whatever the mode
}

void GameManager::NextBtn() {
    offerInterstitial();
    world().time().timeScale = 1.0f;
    if (PlaneExplosionController* p = PlaneExplosionController::instance.get()) setActive(p->GameCompletePanel, false);
    setActive(LoadingPanel, true);
    if (ZebAsync_Loading* loader = ZebAsync_Loading::instance.get()) loader->loadButton();
}

// Hides both result panels, since the player may come here from a loss or a win, whereas NextBtn
// has only the complete panel to hide.
void GameManager::HomeBtn() {
    offerInterstitial();
    world().time().timeScale = 1.0f;
    if (PlaneExplosionController* p = PlaneExplosionController::instance.get()) {
        setActive(p->GameFailPanel, false);
        setActive(p->GameCompletePanel, false);
    }
    setActive(LoadingPanel, true);
    if (ZebAsync_Loading* loader = ZebAsync_Loading::instance.get()) loader->loadButtonForMainMenu();
}

void GameManager::Rewarded_Coins() {
    AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get();
    if (!ads) return;
    // The grant only writes the store, so it is paid even if the scene has moved on.
    ads->ShowRewardedVideo([] {
        // The world is looked up when the reward arrives, and the callback captures nothing, so it
        // does not depend on this component still existing. With no current world, nothing is
        // paid.
        if (World* w = World::current()) addCoins(*w);
    });
}

void GameManager::AddCoins_gameplay() { addCoins(world()); }

}  // namespace sky
