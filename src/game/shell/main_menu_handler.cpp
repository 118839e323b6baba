/*
 * Runs the menu scene by turning button presses into panel switches and writes to the key-value
 * store, which carries the mode, coins, steering and sound choice beyond this scene. onUpdate
 * polls the store for the balance, so a payment only has to be written there to appear on screen.
 * The sound buttons change both the music object and the saved switch. As the music object
 * outlives scene loads, sound_Controller settles in onCreate which copy stays, and soundObject
 * later picks that one.
 */
#include "game/shell/main_menu_handler.h"

#include "clients/clients.h"
#include "clients/consent/consent_client.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/analytics/gdprs.h"
#include "game/shell/sound_setting.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

void setActive(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->setActive(active);
}

}  // namespace

void MainMenuHandler::onCreate() { world().app().targetFrameRate = 60; }

void MainMenuHandler::onStart() {
    instance = this;
    setActive(Plane, true);
    // Each start of the menu puts the mode back to 1, the second of modes 0 to 3, so ModePlay
    // without a Select_mode before it opens LevelSelction_Panel2.
    saved::Mode.set(world().store(), 1);
    // The sound switch as the player left it, in an earlier run too.
    if (!sound::isOn(world())) SoundOff();
}

void MainMenuHandler::onUpdate() {
    TotalCoins = saved::TotalEarning.get(world().store());
    // shownCoins_ begins at -1, so a balance of 0 still differs on the first update and is written
    // as "$0".
    if (TotalCoins != shownCoins_) {
        shownCoins_ = TotalCoins;
        if (Text* t = CoinText.get()) t->setText("$" + std::to_string(TotalCoins));
    }
}

void MainMenuHandler::Play_Btn() {
    setActive(MainMenu_Panel, false);
    setActive(LevelSelction_Panel, true);
}

void MainMenuHandler::Select_mode(int num) { saved::Mode.set(world().store(), num); }

void MainMenuHandler::ModePlay() {
    const int mode = saved::Mode.get(world().store());
    // Select_mode stores its number unchecked, so the range is tested here, before it picks a
    // panel; a mode outside 0 to 3 leaves the panels as they are.
    if (mode < 0 || mode > 3) return;
    const Ref<GameObject>* panels[] = {&LevelSelction_Panel, &LevelSelction_Panel2, &LevelSelction_Panel3,
                                       &LevelSelction_Panel4};
    for (int i = 0; i < 4; ++i) setActive(*panels[i], i == mode);
}

void MainMenuHandler::SettingBtn() { setActive(SettingPanel, true); }

GameObject* MainMenuHandler::soundObject() const {
    GameObject* own = SoundController.get();
    sound_Controller* live = sound_Controller::instance.get();
    if (!live) return own;
    // The scene's own music object was a second one and is on its way out.
    if (own) {
        // SoundController may still resolve to the copy being removed, and switching that one
        // would leave the playing music untouched. An object without a sound_Controller is used as
        // it is.
        sound_Controller* ownController = own->getComponent<sound_Controller>();
        if (ownController && ownController != live) return &live->gameObject();
    }
    return own ? own : &live->gameObject();
}

void MainMenuHandler::SoundON() {
    if (GameObject* o = soundObject()) o->setActive(true);
    sound::set(world(), true);
}
void MainMenuHandler::SoundOff() {
    if (GameObject* o = soundObject()) o->setActive(false);
    sound::set(world(), false);
}
void MainMenuHandler::TiltControl() { saved::ButtonControls.set(world().store(), false); }
void MainMenuHandler::ButtonsControl() { saved::ButtonControls.set(world().store(), true); }

void MainMenuHandler::Rewarded_Coins() {
    AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get();
    if (!ads) return;
    // Should the scene have moved on by the time the reward comes, it is paid all the same.
    ads->ShowRewardedVideo([self = Ref<MainMenuHandler>(this)] {
        // The 500 stands both here and in AddCoins_Menu, so change them together. With neither the
        // menu nor a World left, nothing is paid.
        if (MainMenuHandler* menu = self.get()) menu->AddCoins_Menu();
        else if (World* w = World::current()) saved::TotalEarning.add(w->store(), 500);
    });
}

void MainMenuHandler::AddCoins_Menu() {
    saved::TotalEarning.add(world().store(), 500);
}

void MainMenuHandler::openPage(const std::string& url) {
    AdmobAdsManager::_appopenShow = true;
    if (url.empty()) {
        world().log().error("MainMenuHandler: no address set for this page");
        return;
    }
    world().app().openURL(url);
}

void MainMenuHandler::moreApps() { openPage(moreAppsUrl); }
void MainMenuHandler::rateUs() { openPage(rateUsUrl); }
void MainMenuHandler::Privacy() { openPage(privacyPolicyUrl); }

void MainMenuHandler::Show_Consent() {
    AdmobAdsManager::_appopenShow = true;
    // Written before the client is checked, so the stored value becomes 0 even when no form can be
    // loaded.
    saved::GDPRConsentAd.set(world().store(), 0);
    ConsentClient* client = consentClient();
    if (!client || !client->isConsentFormAvailable()) return;
    if (GDPRS* consent = GDPRS::instance.get()) consent->LoadConsentForm();
}

void MainMenuHandler::Exit() { setActive(ExitPanel, true); }
void MainMenuHandler::Exit_Yes() { world().app().quit(); }
void MainMenuHandler::ExitNo() { setActive(ExitPanel, false); }

void MainMenuHandler::Planes_Btn() { world().scenes().loadScene(planeSelectionScene); }

// ---- the music object and the shown-counter ------------------------------------------

void sound_Controller::onCreate() {
    sound_Controller* live = instance.get();
    if (live && live != this) {
        // A second music object: silence it now and remove it with its object.
        gameObject().setActive(false);
        world().destroy(gameObject());
        // Leaving before the assignment keeps instance on the first object, which onStart and
        // soundObject rely on.
        return;
    }
    instance = this;
}

void sound_Controller::onStart() {
    // Keeps a second object from being marked to survive scene loads.
    if (instance.get() != this) return;
    world().dontDestroyOnLoad(gameObject());
}

void prefsenabled::onEnable() {
    saved::Levelpref.add(world().store(), 1);
}

}  // namespace sky
