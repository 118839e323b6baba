#include "game/shell/main_menu_handler.h"

#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/shell/mode_keys.h"

namespace sky {
namespace {

void setActive(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->setActive(active);
}
GameObject* child(GameObject* o, int i) {
    Transform* t = o ? o->transform().child(i) : nullptr;
    return t ? &t->gameObject() : nullptr;
}
}  // namespace

void MainMenuHandler::onCreate() { world().app().targetFrameRate = 60; }

void MainMenuHandler::onStart() {
    instance = this;
    setActive(Plane, true);
    world().store().setInt("Mode", 1);
}

void MainMenuHandler::onUpdate() {
    TotalCoins = world().store().getInt("TotalEarning", 0);
    if (TotalCoins != shownCoins_) {
        shownCoins_ = TotalCoins;
        if (Text* t = CoinText.get()) t->setText("$" + std::to_string(TotalCoins));
    }
}

void MainMenuHandler::Play_Btn() {
    setActive(MainMenu_Panel, false);
    setActive(LevelSelction_Panel, true);
}

void MainMenuHandler::Select_mode(int num) { world().store().setInt("Mode", num); }

void MainMenuHandler::ModePlay() {
    const int mode = world().store().getInt("Mode", 0);
    if (mode < 0 || mode > 3) return;
    const Ref<GameObject>* panels[] = {&LevelSelction_Panel, &LevelSelction_Panel2, &LevelSelction_Panel3,
                                       &LevelSelction_Panel4};
    for (int i = 0; i < 4; ++i) setActive(*panels[i], i == mode);
}

void MainMenuHandler::SettingBtn() { setActive(SettingPanel, true); }
void MainMenuHandler::SoundON() { setActive(SoundController, true); }
void MainMenuHandler::SoundOff() { setActive(SoundController, false); }
void MainMenuHandler::TiltControl() { world().store().setInt("ButtonControls", 0); }
void MainMenuHandler::ButtonsControl() { world().store().setInt("ButtonControls", 1); }
void MainMenuHandler::AddCoins_Menu() {
    world().store().setInt("TotalEarning", world().store().getInt("TotalEarning", 0) + 500);
}
void MainMenuHandler::Exit() { setActive(ExitPanel, true); }
void MainMenuHandler::Exit_Yes() { world().app().quit(); }
void MainMenuHandler::ExitNo() { setActive(ExitPanel, false); }

// ---- level selection -------------------------------------------------------------------

std::vector<Ref<GameObject>>& ZebLevelSelectionManager::list(int mode) {
    std::vector<Ref<GameObject>>* lists[] = {&Levels, &Mode2_Levels, &Mode3_Levels, &Mode4_Levels};
    return *lists[mode];
}

int& ZebLevelSelectionManager::unlockField(int mode) {
    int* fields[] = {&UnlockLevelNo, &Mode2_UnlockLevelNo, &Mode3_UnlockLevelNo, &Mode4_UnlockLevelNo};
    return *fields[mode];
}

void ZebLevelSelectionManager::onStart() {
    instance = this;
    isclickLevel = false;
    for (int mode = 0; mode < 4; ++mode) refresh(mode, true, false);
}

void ZebLevelSelectionManager::onUpdate() {
    const int coins = world().store().getInt("TotalEarning", 0);
    if (coins == shownCoins_) return;
    shownCoins_ = coins;
    for (const Ref<Text>* t : {&EarningText, &EarningText2, &EarningText3, &EarningText4})
        if (Text* text = t->get()) text->setText("$ " + std::to_string(coins));
}

void ZebLevelSelectionManager::refresh(int mode, bool labels, bool clearMarkers) {
    auto& buttons = list(mode);
    for (size_t i = 0; i < buttons.size(); ++i) {
        GameObject* b = buttons[i].get();
        if (!b) continue;
        if (GameObject* lock = child(b, 1)) lock->setActive(true);
        if (Button* button = b->getComponent<Button>()) button->interactable = false;
        if (labels)
            if (GameObject* label = child(b, 2))
                if (Text* t = label->getComponent<Text>()) t->setText("Mission " + std::to_string(i + 1));
        if (clearMarkers)
            if (GameObject* marker = child(b, 0)) marker->setActive(false);
    }
    const int u = world().store().getInt(kModeKeys[mode].unlock, 0);
    unlockField(mode) = u;
    // The unlock index can pass the last button: every button is then open.
    if (u >= 0 && static_cast<size_t>(u) < buttons.size())
        if (GameObject* marker = child(buttons[static_cast<size_t>(u)].get(), 0)) marker->setActive(true);
    for (int i = 0; i <= u && static_cast<size_t>(i) < buttons.size(); ++i) {
        GameObject* b = buttons[static_cast<size_t>(i)].get();
        if (!b) continue;
        if (Button* button = b->getComponent<Button>()) button->interactable = true;
        if (GameObject* lock = child(b, 1)) lock->setActive(false);
    }
}

void ZebLevelSelectionManager::Set_Levels() {
    isclickLevel = false;
    for (int mode = 0; mode < 4; ++mode) refresh(mode, false, true);
}

void ZebLevelSelectionManager::pick(int mode, int num) {
    auto& buttons = list(mode);
    for (auto& b : buttons)
        if (GameObject* marker = child(b.get(), 0)) marker->setActive(false);
    if (num >= 0 && static_cast<size_t>(num) < buttons.size())
        if (GameObject* marker = child(buttons[static_cast<size_t>(num)].get(), 0)) marker->setActive(true);
    world().store().setInt(kModeKeys[mode].level, num);
    isclickLevel = true;
}

void ZebLevelSelectionManager::play(int mode) {
    KeyValueStore& store = world().store();
    if (MainMenuHandler* menu = MainMenuHandler::instance.get()) {
        const Ref<GameObject>* panels[] = {&menu->LevelSelction_Panel, &menu->LevelSelction_Panel2,
                                           &menu->LevelSelction_Panel3, &menu->LevelSelction_Panel4};
        setActive(*panels[mode], false);
        setActive(menu->Loading_Panel, true);
    }
    if (!isclickLevel) store.setInt(kModeKeys[mode].level, store.getInt(kModeKeys[mode].unlock, 0));
    if (store.getInt("firstattemplevel", 0) == 0) {
        store.setInt(kModeKeys[mode].level, 0);
        store.setInt("firstattemplevel", 1);
        if (mode == 3) world().log().info("helo0o");
    }
    isclickLevel = false;
}

void ZebLevelSelectionManager::Unlocl_levels() {
    const int mode = world().store().getInt("Mode", 0);
    if (mode >= 0 && mode <= 3)
        world().store().setInt(kModeKeys[mode].unlock, world().store().getInt(kModeKeys[mode].unlock, 0) + 1);
    Set_Levels();
}

}  // namespace sky
