/*
 * Runs the plane selection screen and names the mesh of the saved plane. The static
 * activeObjectIdx is the plane on show: SelectPlayer and the two stepping methods set it and call
 * show, while buying, rewards and Play act on it. onUpdate reads the store every frame, so a flag
 * set by a purchase or a video reaches the buttons and the price without a call to it. Play saves
 * the plane, and PlaneLivery reads it when enabled.
 */
#include "game/progression/player_selection.h"

#include "engine/mesh_renderer.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

void setActive(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->setActive(active);
}

}  // namespace

ZebPlayerSelection* ZebPlayerSelection::Instance() {
    // The cached screen is used while it lives. Once it is gone the world is searched again, and a
    // failed search is stored as null, so the next call tries afresh.
    if (ZebPlayerSelection* live = _instance.get()) return live;
    World* w = World::current();
    ZebPlayerSelection* found = w ? w->findComponent<ZebPlayerSelection>() : nullptr;
    _instance = found;
    return found;
}

void ZebPlayerSelection::onCreate() {
    KeyValueStore& store = world().store();
    // Must come before SelectPlayer, whose price label depends on these flags.
    for (int plane = 0; plane < kFlaggedPlanes; ++plane) saved::PlaneFlag.set(store, plane, 1);
    SelectPlayer(saved::Player.get(store));
}

void ZebPlayerSelection::onStart() {
    world().app().masterVolume = 1.0f;
    world().time().timeScale = 1.0f;
    world().app().sleepTimeout = Application::kNeverSleep;
    isLocked = false;
}

int ZebPlayerSelection::price(int index) const {
    // An index without a price costs 0, so a locked plane past the end of the price list is
    // labelled "$0".
    return index >= 0 && static_cast<size_t>(index) < PlayersPrice.size() ? PlayersPrice[static_cast<size_t>(index)]
                                                                           : 0;
}

bool ZebPlayerSelection::unlocked(int index) const {
    // The range is tested first, so a flag is never read for a plane that has none.
    return index >= 0 && index < kFlaggedPlanes && saved::PlaneFlag.get(world().store(), index) == 1;
}

std::string ZebPlayerSelection::costLabel(int index) const {
    return unlocked(index) ? "Free" : "$" + std::to_string(price(index));
}

void ZebPlayerSelection::show(int index) {
    // Hiding the whole list first keeps at most one plane on show, whichever was shown before.
    for (auto& plane : PlayerList) setActive(plane, false);
    if (index >= 0 && static_cast<size_t>(index) < PlayerList.size()) setActive(PlayerList[static_cast<size_t>(index)], true);
    if (Text* t = PlayerPrice.get()) t->setText(costLabel(index));
}

void ZebPlayerSelection::SelectPlayer(int id) {
    // A saved plane outside the list (a damaged or foreign value) shows the first plane.
    if (id < 0 || static_cast<size_t>(id) >= PlayerList.size()) id = 0;
    activeObjectIdx = id;
    show(activeObjectIdx);
}

void ZebPlayerSelection::NextPlayer() {
    // The size is made an int before subtracting, so an empty list gives -1 and not a huge number.
    // With 8 planes last is 7, and a step from 7 stays at 7; with none the index stays at 0.
    const int last = static_cast<int>(PlayerList.size()) - 1;
    vehicleindex += 1;
    if (vehicleindex >= last) vehicleindex = last < 0 ? 0 : last;
    activeObjectIdx = vehicleindex;
    show(activeObjectIdx);
    world().log().info("the current player index is" + std::to_string(activeObjectIdx));
}

void ZebPlayerSelection::Previousplayer() {
    vehicleindex -= 1;
    if (vehicleindex <= 0) vehicleindex = 0;
    activeObjectIdx = vehicleindex;
    show(activeObjectIdx);
    world().log().info("the current player index is" + std::to_string(activeObjectIdx));
}

void ZebPlayerSelection::onUpdate() {
    KeyValueStore& store = world().store();
    // Display: with the lock state of the previous frame.
    if (Text* t = totalEarningTxt.get()) t->setText("$ " + std::to_string(saved::TotalEarning.get(store)));
    setActive(Lock, isLocked);
    setActive(BuyButton, isLocked);
    setActive(RewardButton, isLocked);
    setActive(playButton, !isLocked);
    setActive(chosenMark, !isLocked && saved::Player.get(store) == activeObjectIdx);
    // Lock evaluation.
    const int k = activeObjectIdx;
    // The buttons follow this on the next frame, while the price label below is brought up to date
    // in this one.
    isLocked = !unlocked(k);
    // A plane bought or unlocked by a video is free from now on.
    if (Text* t = PlayerPrice.get())
        if (std::string label = costLabel(k); t->text() != label) t->setText(std::move(label));
}

void ZebPlayerSelection::Play() {
    // Nothing is saved for a locked plane. After a purchase here, Play has to be called again once
    // onUpdate has cleared isLocked.
    if (isLocked) {
        ShowDialogs();
        return;
    }
    saved::Player.set(world().store(), activeObjectIdx);
    world().log().info("Player selected :" + std::to_string(saved::Player.get(world().store())));
}

void ZebPlayerSelection::ShowDialogs() {
    KeyValueStore& store = world().store();
    const int k = activeObjectIdx;
    const bool priced = k >= 0 && static_cast<size_t>(k) < PlayersPrice.size();
    // A balance equal to the price is enough: 500 coins for a price of 500 leaves 0. The flag must
    // still be 0, so a plane is not paid for twice.
    if (k >= 1 && k <= 5 && priced && saved::EarnCoins.get(store) >= price(k) && saved::PlaneFlag.get(store, k) == 0) {
        saved::EarnCoins.add(store, -static_cast<int64_t>(price(k)));
        saved::PlaneFlag.set(store, k, 1);
        return;
    }
    setActive(insuficientCash, true);
    world().log().info("hello insu");
}

void ZebPlayerSelection::showvideo() {
    AdsManagerWrapper* ads = AdsManagerWrapper::Instance.get();
    if (!ads) return;
    ads->ShowRewardedVideo([self = Ref<ZebPlayerSelection>(this)] {
        // The screen may be gone when the reward comes, and then no plane is unlocked.
        if (ZebPlayerSelection* screen = self.get()) screen->GiveReward();
    });
}

void ZebPlayerSelection::GiveReward() {
    const int k = activeObjectIdx;
    // Plane 0 and the planes from 6 on are left as they are.
    if (k >= 1 && k <= 5) saved::PlaneFlag.set(world().store(), k, 1);
}

void ZebPlayerSelection::Freecash() {
    KeyValueStore& store = world().store();
    const int32_t total = saved::TotalEarning.add(store, 100);
    if (Text* t = totalEarningTxt.get()) t->setText(std::to_string(total));
}

void ZebPlayerSelection::EnableMenu(GameObject* activemenu) {
    // Flips the object's own state, so one binding both opens and closes a menu.
    if (activemenu) activemenu->setActive(!activemenu->activeSelf());
}

void ZebPlayerSelection::EnableMenuAt(std::string path) {
    GameObject* o = world().find(path);
    if (!o) {
        world().log().error("ZebPlayerSelection.EnableMenu: no object '" + path + "'");
        return;
    }
    EnableMenu(o);
}

void ZebPlayerSelection::Wait() { setActive(insuficientCash, false); }

void ZebPlayerSelection::Bact_To_MainMenu() { world().scenes().loadScene(MainMenu); }

// ---- the plane a player flies ------------------------------------------------------------

std::string PlaneLivery::meshFor(int savedPlayer, int planeCount) {
    // With 8 planes, 7 gives "plane_7", while 8 and -1 both give "plane_0".
    const int plane = savedPlayer >= 0 && savedPlayer < planeCount ? savedPlayer : 0;
    return "plane_" + std::to_string(plane);
}

// Runs at each enabling, so a plane saved while the object was disabled is worn when it comes
// back.
void PlaneLivery::onEnable() {
    if (MeshRenderer* r = getComponent<MeshRenderer>())
        r->mesh = meshFor(saved::Player.get(world().store()), planeCount);
}

}  // namespace sky
