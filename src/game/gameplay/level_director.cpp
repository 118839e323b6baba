/*
 * Turns the saved mode and level counter into a running scene, and moves those counters on when a
 * level is completed. onCreate chooses the plane and publishes the director through instance;
 * onStart then builds the level around that plane. currentLevel is the shared key: the set-up
 * methods reduce the saved counter to a layout index, and the lookups of level object, route and
 * spawn point read it afterwards. Saved state goes through the world's key-value store, where
 * GameLevelComplete, reached from WaitAndPrint, writes progress and coins.
 */
#include "game/gameplay/level_director.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/equipment/auto_cam.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/gameplay/typing_style.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

constexpr int kModeOneLevels = 30;

// Saved mode-1 levels 15 to 29 replay earlier layouts; the label keeps counting.
int modeOneLayout(int saved) {
    // Saved 15 becomes layout 2, 20 becomes 7 and 28 becomes 15. Saved 29 stands apart: the same
    // sum would give 16, but it plays 13. Up to 14 the number passes through unchanged.
    if (saved >= 15 && saved <= 28) return saved - 13;
    if (saved == 29) return 13;
    return saved;
}

}  // namespace

void DidaHandler::resetClassFlags() {
    // Both members are static, so their values would otherwise carry over from one world to the
    // next.
    instance = nullptr;
    iswin = false;
}

void DidaHandler::onCreate() {
    KeyValueStore& store = world().store();
    GameObject* target = nullptr;
    if (saved::Mode.get(store) == 3) {
        Player = Player3;
        target = Player3_target.get();
    } else if (saved::Mode.get(store) == 2) {
        Player = Player2;
        target = Player2_target.get();
    } else {
        // Saved modes 0 and 1 share this plane, and so does an out-of-range value, so Player is
        // assigned whatever the store holds.
        Player = Player1;
        target = Player1_target.get();
    }
    if (AutoCam* cam = _autocam.get()) cam->SetTarget(target ? &target->transform() : nullptr);
    if (GameObject* p = Player.get()) p->setActive(true);
    instance = this;
    world().app().sleepTimeout = Application::kNeverSleep;
    checkButtonControls = false;
    // A level opens with button steering: a tilt choice saved earlier by ControlsTilt is
    // overwritten here.
    saved::ButtonControls.set(store, true);
    AeroplaneUserControl4Axis::Controls = true;
    iswin = false;
}

void DidaHandler::onStart() {
    const int mode = saved::Mode.get(world().store());
    // A saved mode outside 0 to 3 sets up nothing. The range check also protects setUpModeN, which
    // indexes an array of four and dereferences the result of levelsOfMode unchecked.
    if (mode == 0) setUpMode1();
    else if (mode >= 1 && mode <= 3) setUpModeN(mode);
}

void DidaHandler::setLevelText(const std::string& label) {
    if (Text* t = LevelText.get()) t->setText("Level  " + label);
}

void DidaHandler::startObjective(const std::string& text) {
    if (GameObject* p = TypingText_Parent.get()) p->setActive(true);
    // The text is handed over only through TypingStyle; a Text without that component keeps what
    // it had.
    if (Text* t = TypingText.get())
        if (TypingStyle* typer = t->gameObject().getComponent<TypingStyle>()) typer->Typer(text, 1.0f);
}

void DidaHandler::setUpMode1() {
    if (GameObject* root = Mode1.get()) root->setActive(true);
    // The 0 is the mode's slot in the saved counters, not a default. The limits below change only
    // the local value; the store keeps its number.
    int level = saved::ModeLevel.get(world().store(), 0);
    if (level < 0) {
        // A replay from the first level can count below zero; play the first level.
        world().log().error("saved Level " + std::to_string(level) + " is below the first level; playing level 1");
        level = 0;
    } else if (level >= kModeOneLevels) {
        // Mode 1 has been flown to its end: the last level stays the one to fly.
        world().log().info("mode 1 is complete: saved Level " + std::to_string(level) + " plays the last level");
        level = kModeOneLevels - 1;
    }
    currentLevel = level;
    if (currentLevel <= 14) setLevelText(std::to_string(currentLevel + 1));
    world().log().info("Currnt Levelz.  Before................" + std::to_string(currentLevel));
    // The label uses the saved number and must be set before the mapping: saved 20 reads Level 21
    // and then plays layout 7.
    if (currentLevel >= 15) {
        setLevelText(std::to_string(currentLevel + 1));
        currentLevel = modeOneLayout(currentLevel);
    }
    world().log().info("Currnt Levelz.  Before................" + std::to_string(currentLevel));
    skyboxOn(currentLevel);
    const size_t index = static_cast<size_t>(currentLevel);
    startObjective(index < objectives.size() ? objectives[index] : std::string());
    world().log().info("current level is" + std::to_string(currentLevel));
    // The tests from here on see the mapped layout, so saved level 16 hides these controls just as
    // level 3 does, 20 flies with the engine power of 7, and 21 gets the power and fire button of
    // 8.
    if (currentLevel == 3) {
        for (auto& element : ControlCanvas) {
            GameObject* o = element.get();
            if (!o) continue;
            if (Image* image = o->getComponent<Image>()) image->setEnabled(false);
            o->setActive(false);
        }
    }
    if (index < AllObjectives.size())
        if (GameObject* level = AllObjectives[index].Levelobj.get()) level->setActive(true);
    AeroplaneController* plane = Player ? Player->getComponent<AeroplaneController>() : nullptr;
    if (currentLevel == 7 && plane) {
        plane->SpeedEngine = 60.0f;
        plane->MaxEnginePower1(plane->SpeedEngine);
    }
    if (currentLevel == 8) {
        if (plane) {
            plane->SpeedEngine = 30.0f;
            plane->MaxEnginePower1(plane->SpeedEngine);
        }
        if (GameObject* fire = firebutton.get()) fire->setActive(true);
    }
    level_caseScenerio();
}

void DidaHandler::setUpModeN(int mode) {
    // Slot 0 is a filler so that the mode number indexes directly: mode 1 opens Mode2 and mode 3
    // opens Mode4.
    GameObject* roots[] = {nullptr, Mode2.get(), Mode3.get(), Mode4.get()};
    if (roots[mode]) roots[mode]->setActive(true);
    if (mode == 1)
        if (GameObject* map = MiniMap.get()) map->setActive(true);
    const int counter = saved::ModeLevel.get(world().store(), mode);
    setLevelText(std::to_string(static_cast<int64_t>(counter) + 1));  // a counter at its end still reads
    // The layouts repeat: a saved 7 reads Level 8 and plays layout 7 % 6 = 1 in mode 1, or 7 % 5 =
    // 2 in modes 2 and 3. This has to come before modeEntry, which looks up currentLevel.
    currentLevel = counter % (mode == 1 ? 6 : 5);
    if (currentLevel < 0) currentLevel = 0;  // a negative counter plays the first layout
    const Mode2Levels* entry = modeEntry(*levelsOfMode(mode));
    if (entry)
        if (GameObject* level = entry->Level.get()) level->setActive(true);
    skyboxOn(currentLevel);
    startObjective(entry ? entry->LevelObjective : std::string());
    if (entry) {
        place(Player.get(), entry->Startpoint.get());
        place(Camera.get(), entry->Startpoint.get());
    }
    if (mode == 3)
        if (Slider* s = _slider.get()) s->setValue(1.0f);
}

const std::vector<Mode2Levels>* DidaHandler::levelsOfMode(int mode) const {
    switch (mode) {
        case 1: return &mode2levels;
        case 2: return &mode3levels;
        case 3: return &mode4levels;
        default: return nullptr;
    }
}

GameObject* DidaHandler::levelObject() const {
    const int mode = saved::Mode.get(world().store());
    if (mode == 0) {
        // Set_Currentlevel can leave a negative remainder, which would turn into a huge index as
        // size_t; here it counts as layout 0.
        const size_t i = static_cast<size_t>(std::max(0, currentLevel));
        return i < AllObjectives.size() ? AllObjectives[i].Levelobj.get() : nullptr;
    }
    const std::vector<Mode2Levels>* levels = levelsOfMode(mode);
    const Mode2Levels* e = levels ? modeEntry(*levels) : nullptr;
    return e ? e->Level.get() : nullptr;
}

GameObject* DidaHandler::levelRoute() const {
    // Only direct children of the level are examined, and the first one named Route is taken.
    if (GameObject* level = levelObject())
        for (Transform* t : level->transform().children())
            if (t->gameObject().name() == "Route") return &t->gameObject();
    return nullptr;
}

const Mode2Levels* DidaHandler::modeEntry(const std::vector<Mode2Levels>& levels) const {
    return currentLevel >= 0 && static_cast<size_t>(currentLevel) < levels.size()
               ? &levels[static_cast<size_t>(currentLevel)] : nullptr;
}

void DidaHandler::place(GameObject* object, GameObject* at) {
    if (!object || !at) return;
    Transform& t = object->transform();
    t.setPosition(at->transform().position());
    t.setRotation(at->transform().rotation());
    // A flying plane starts its new place at the speed it has along its new heading.
    if (auto* rb = object->getComponent<RigidBody>()) {
        // The body gets the same pose as the transform, so the two agree on where the object is.
        rb->setPosition(t.position());
        rb->setRotation(t.rotation());
        // forward() is read after the new rotation is set: a body moving at 40 leaves at 40 along
        // the start point's heading, and one at rest stays at rest.
        rb->setVelocity(t.forward() * glm::length(rb->velocity()));
        rb->setAngularVelocity(Vec3(0.0f));
    }
}

void DidaHandler::onUpdate() {
    KeyValueStore& store = world().store();
    const int coins = saved::TotalEarning.get(store);
    // coinsShownValue_ starts at -1, so a balance of 0 is still written on the first update.
    if (coins != coinsShownValue_) {  // the label changes only when the balance does
        coinsShownValue_ = coins;
        if (Text* t = earntextmissionsuccess.get()) t->setText(std::to_string(coins));
    }
    // While the saved flag is true, each update switches the buttons on again. ControlsTilt
    // therefore has to clear the flag as well as hide them.
    if (saved::ButtonControls.get(store))
        for (auto& b : ButtonsControl)
            if (GameObject* o = b.get()) o->setActive(true);
}

void DidaHandler::skyboxOn(int sky) {
    world().log().info("sky" + std::to_string(sky));
    // A number without an entry leaves the current skybox in place.
    if (sky >= 0 && static_cast<size_t>(sky) < otherskybox.size())
        world().renderSettings().skybox = otherskybox[static_cast<size_t>(sky)];
}

void DidaHandler::level_caseScenerio() {
    world().log().info("playerdesert");
    // currentLevel must already be the mapped layout, since it picks the spawn point too. Without
    // an entry, spawn is null and place leaves plane and camera where they are.
    const size_t index = static_cast<size_t>(currentLevel);
    GameObject* spawn = index < PlayerSpawnPiont.size() ? PlayerSpawnPiont[index].get() : nullptr;
    place(Player.get(), spawn);
    place(Camera.get(), spawn);
}

void DidaHandler::Settingbutton() {
    // Time stands still while the panel is open; ControlsButton and ControlsTilt close it and set
    // the scale back to 1.
    world().time().timeScale = 0.0f;
    if (GameObject* p = ControlPanel.get()) p->setActive(true);
}

void DidaHandler::ControlsButton() {
    AeroplaneUserControl4Axis::Controls = true;
    for (auto& b : ButtonsControl)
        if (GameObject* o = b.get()) o->setActive(true);
    if (GameObject* p = ControlPanel.get()) p->setActive(false);
    saved::ButtonControls.set(world().store(), true);
    world().time().timeScale = 1.0f;
}

void DidaHandler::ControlsTilt() {
    AeroplaneUserControl4Axis::Controls = false;
    for (auto& b : ButtonsControl)
        if (GameObject* o = b.get()) o->setActive(false);
    saved::ButtonControls.set(world().store(), false);
    if (GameObject* p = ControlPanel.get()) p->setActive(false);
    world().time().timeScale = 1.0f;
}

void DidaHandler::GameLevelComplete() {
    KeyValueStore& store = world().store();
    const int mode = saved::Mode.get(store);
    if (mode < 0 || mode > 3) return;
    const int32_t unlocked = saved::ModeUnlock.get(store, mode);
    // Only the newest level pays. With the unlock at 7, completing level 7 can raise it to 8 and
    // add 1000 coins, while a replay of level 3 does neither. From 30 on, nothing more is unlocked
    // or paid.
    const bool newest = saved::ModeLevel.get(store, mode) == unlocked && unlocked < kModeOneLevels;
    if (mode == 0) {
        // Mode 0 also needs iswin. Clearing it after the payment means a second call pays nothing
        // until another win is set.
        if (newest && iswin) {
            const int32_t next = saved::ModeUnlock.add(store, mode, 1);
            iswin = false;
            world().log().info("the current level procees to" + std::to_string(next));
            saved::TotalEarning.add(store, 1000);
        }
    } else if (newest) {
        world().log().error("1");
        const int32_t next = saved::ModeUnlock.add(store, mode, 1);
        iswin = false;
        world().log().info(std::string("the current Mode") + std::to_string(mode + 1) + "_level procees to" +
                           std::to_string(next));
        saved::TotalEarning.add(store, 1000);
    }
    // The level to play moves on after a replay too, so 3 is followed by 4. It may run past the
    // last level: setUpMode1 limits it and setUpModeN wraps it.
    saved::ModeLevel.add(store, mode, 1);
}

void DidaHandler::wait() { startRoutine(WaitAndPrint(1.0f)); }

Routine DidaHandler::WaitAndPrint(float waitTime) {
    world().log().info("Hello345456");
    co_await WaitSeconds{waitTime};
    // Looked up after the pause, so an outcome controller that went away in the meantime is found
    // to be null here.
    PlaneExplosionController* outcome = PlaneExplosionController::instance.get();
    if (outcome)
        if (Slider* s = outcome->Slide.get()) s->setValue(0.0f);
    // Progress is written before the panel opens, so the saved counters have already moved on when
    // it appears.
    if (DidaHandler* director = instance.get()) director->GameLevelComplete();
    if (outcome)
        if (GameObject* panel = outcome->GameCompletePanel.get()) panel->setActive(true);
    saved::Baloon.set(world().store(), 0);
}

}  // namespace sky
