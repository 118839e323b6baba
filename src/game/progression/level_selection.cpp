/*
 * Paints the four level lists from the saved store and writes back the level to be flown. refresh
 * draws one list from its mode's unlock index: onStart runs it for the four modes with labels,
 * Set_Levels with the old markers cleared. A pick saves its level and raises isclickLevel, by
 * which play knows that the store already holds the player's choice. Modes run from 0 to 3, and
 * list and unlockField turn that number into the matching member.
 */
#include "game/progression/level_selection.h"

#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/shell/main_menu_handler.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

void setActive(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->setActive(active);
}
// Null in gives null out, so an empty button slot or a missing child can be passed on without a
// check by the caller.
GameObject* child(GameObject* o, int i) {
    Transform* t = o ? o->transform().child(i) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

// The reward: one more open level of the saved mode, without bound.
void unlockOneMore(KeyValueStore& store) {
    // The mode comes from the store, so it is checked here; a value outside 0 to 3 unlocks
    // nothing.
    const int mode = saved::Mode.get(store);
    if (mode >= 0 && mode <= 3) saved::ModeUnlock.add(store, mode, 1);
}

}  // namespace

std::vector<Ref<GameObject>>& ZebLevelSelectionManager::list(int mode) {
    // The order of this array gives the modes their numbers, and mode is not range-checked:
    // callers pass 0 to 3.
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
    const int coins = saved::TotalEarning.get(world().store());
    // shownCoins_ starts at -1, so a balance of zero is still written on the first frame.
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
    }
    // Without this the former marker would stay lit beside the new one once the unlock index has
    // moved.
    if (clearMarkers)
        for (auto& b : buttons)
            if (GameObject* marker = child(b.get(), 0)) marker->setActive(false);
    const int u = saved::ModeUnlock.get(world().store(), mode);
    unlockField(mode) = u;
    // An empty list must leave before size() - 1, which would wrap round to a huge number. A
    // negative index leaves the whole list locked.
    if (buttons.empty() || u < 0) return;
    // An unlock index at or past the end of the list (30 of 30 buttons, or rewarded
    // unlocks without bound) opens every button and marks the last one.
    const size_t marked = std::min(static_cast<size_t>(u), buttons.size() - 1);
    if (GameObject* marker = child(buttons[marked].get(), 0)) marker->setActive(true);
    // The marked level is open too: an index of 2 in a list of 30 opens buttons 0, 1 and 2 and
    // marks button 2.
    for (size_t i = 0; i <= marked; ++i) {
        GameObject* b = buttons[i].get();
        if (!b) continue;
        if (Button* button = b->getComponent<Button>()) button->interactable = true;
        if (GameObject* lock = child(b, 1)) lock->setActive(false);
    }
}

void ZebLevelSelectionManager::Set_Levels() {
    // Drops a pending pick, so a play after this goes by the unlock index.
    isclickLevel = false;
    for (int mode = 0; mode < 4; ++mode) refresh(mode, false, true);
}

void ZebLevelSelectionManager::pick(int mode, int num) {
    auto& buttons = list(mode);
    for (auto& b : buttons)
        if (GameObject* marker = child(b.get(), 0)) marker->setActive(false);
    if (num >= 0 && static_cast<size_t>(num) < buttons.size())
        if (GameObject* marker = child(buttons[static_cast<size_t>(num)].get(), 0)) marker->setActive(true);
    saved::ModeLevel.set(world().store(), mode, num);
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
    // Without a pick, the mode's newest open level is the one saved.
    if (!isclickLevel) saved::ModeLevel.set(store, mode, saved::ModeUnlock.get(store, mode));
    // Comes after the line above so that level 0 replaces both a pick and the unlock index. One
    // flag serves the four modes.
    if (saved::FirstAttemptLevel.get(store) == 0) {
        saved::ModeLevel.set(store, mode, 0);
        saved::FirstAttemptLevel.set(store, 1);
        if (mode == 3) world().log().info("helo0o");
    }
    isclickLevel = false;
}

void ZebLevelSelectionManager::Rewarded_Levels() {
    AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get();
    if (!ads) return;
    // Should the scene have moved on by the time the reward comes, the level opens all the same.
    ads->ShowRewardedVideo([self = Ref<ZebLevelSelectionManager>(this)] {
        // A live screen also repaints its lists; otherwise only the store changes, and the next
        // onStart reads the new index from there.
        if (ZebLevelSelectionManager* levels = self.get()) levels->Unlocl_levels();
        else if (World* w = World::current()) unlockOneMore(w->store());
    });
}

void ZebLevelSelectionManager::Unlocl_levels() {
    // The store has to change first, as Set_Levels reads the unlock index back from it.
    unlockOneMore(world().store());
    Set_Levels();
}

}  // namespace sky
