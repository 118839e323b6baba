/*
 * Turns what the plane touches into the end of the flight. Contacts are sorted by tag: obstacles
 * lead to Crash and, two seconds later, to wait; a finish leads to WinningWait after three
 * seconds. The static DidaHandler::iswin and the two panels' active flags decide between a crash
 * and a win that overlap. The cut-scene operations further down reach the same win path through
 * the controller's static instance, and a separate finish volume simply opens its own panel.
 */
#include "game/gameplay/plane_explosion_controller.h"

#include "engine/audio_source.h"
#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/equipment/auto_cam.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/level_director.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {
void activate(const Ref<GameObject>& o, bool active = true) {
    if (GameObject* g = o.get()) g->setActive(active);
}
}  // namespace

// CompleteLevel finds the controller through this reference, so until it is set a finished
// cut-scene brings no win.
void PlaneExplosionController::onStart() { instance = this; }

void PlaneExplosionController::setSlideToZero() {
    if (Slider* s = Slide.get()) s->setValue(0.0f);
}

void PlaneExplosionController::silenceEngine() {
    if (AudioSource* a = getComponent<AudioSource>()) a->setEnabled(false);
}

// The tags are tested one after another and differ from each other, so a contact takes at most one
// branch. Branches that need level data also need the director, while crashes, coins and the
// finish work without it.
void PlaneExplosionController::onTriggerEnter(Collider& other) {
    GameObject& touched = other.gameObject();
    const std::string& tag = touched.tag();
    DidaHandler* director = DidaHandler::instance.get();

    if (tag == "Untagged" || tag == "failpoint") {
        // A missing cause and an empty reason both fall back to the default text.
        const CrashCause* cause = touched.getComponent<CrashCause>();
        Crash(cause && !cause->reason.empty() ? cause->reason : std::string(kDefaultReason));
    }
    if (tag == "Coin") {
        if (AudioSource* chime = touched.getComponent<AudioSource>()) chime->PlayOneShot(chime->clip);
        touched.setActive(false);
    }
    // The iswin test stops a second finish mark from scheduling the win again.
    if (tag == "Finish" && !DidaHandler::iswin) {
        for (auto& p : WinningParticals) activate(p);
        world().log().info("finish");
        const int mode = saved::Mode.get(world().store());
        // In mode 1 the effects play and the mark disappears, but no completion is scheduled from
        // here.
        if (mode == 2 || mode == 3 || mode == 0) {
            invoke("WinningWait", 3.0f);
            world().log().info("Finish");
            DidaHandler::iswin = true;
        }
        touched.setActive(false);
    }
    if (tag == "Finish2" && director) {
        // The mode 2 cut-scene plays only if that entry's level is itself switched on; the mode 3
        // entry needs just its finishing cut-scene.
        if (const Mode2Levels* e = director->modeEntry(director->mode2levels))
            if (e->Level && e->Level->activeSelf()) activate(e->cutScene);
        if (const Mode2Levels* e = director->modeEntry(director->mode3levels))
            if (e->Finish_cutScene) activate(e->Finish_cutScene);
        activate(director->Player, false);
    }
    if (tag == "CutScene" && director) {
        if (const Mode2Levels* e = director->modeEntry(director->mode3levels)) {
            if (e->cutScene) activate(e->cutScene);
            activate(e->FinishPoint);
        }
        touched.setActive(false);
        activate(director->Player, false);
    }
    if (tag == "DropZone") {
        Transform& zone = touched.transform();
        // The drop zone's last child is the one switched on, so the order of its children matters.
        if (zone.childCount() > 0) zone.child(zone.childCount() - 1)->gameObject().setActive(true);
        if (director) activate(director->Player, false);
        return;
    }
}

// The explosion stays where the plane hit, a few metres back along its flight (outside what
// it flew into), and the camera turns to film it from where it stands.
void PlaneExplosionController::markImpact() {
    Vec3 back(0.0f);
    if (const RigidBody* body = getComponent<RigidBody>()) {
        const Vec3 v = body->velocity();
        // A plane moving at (0, 0, 50) gives (0, 0, -4). Below a thousandth of a unit per second
        // there is no usable direction, and normalizing would divide by almost zero, so the
        // set-back stays zero.
        if (glm::length(v) > 1e-3f) back = -glm::normalize(v) * kImpactSetBack;
    }
    const Vec3 impact = transform().position() + back;
    GameObject* watched = nullptr;
    for (const Ref<GameObject>& e : {explosionParticles, explosionParticles1}) {
        GameObject* o = e.get();
        // An effect with no parent is left where it is; the others are detached first so that they
        // no longer move with the plane.
        if (!o || o->transform().parent() == nullptr) continue;
        o->transform().setParent(nullptr, true);
        o->transform().setPosition(impact);
        if (!watched) watched = o;
    }
    DidaHandler* director = DidaHandler::instance.get();
    if (AutoCam* cam = director ? director->_autocam.get() : nullptr)
        if (watched) cam->Watch(&watched->transform());
}

// May run several times in one flight. Each call replaces the reason and schedules wait again, but
// the explosion is placed only by the first.
void PlaneExplosionController::Crash(const std::string& reason) {
    world().log().info("blast");
    reason_ = reason;
    activate(explosionParticles);
    activate(explosionParticles1);
    // Must come before crashed_ is set below, or the impact would never be marked.
    if (!crashed_) markImpact();
    if (auto* input = getComponent<AeroplaneUserControl4Axis>()) input->setEnabled(false);
    silenceEngine();
    setSlideToZero();
    activate(Can, false);
    crashed_ = true;
    invoke("wait", 2.0f);
}

// Looks at the panel's own active flag, not its parents'; an unset panel counts as closed.
bool PlaneExplosionController::panelUp(const Ref<GameObject>& panel) const {
    const GameObject* p = panel.get();
    return p && p->activeSelf();
}

void PlaneExplosionController::wait() {
    // A flight already won (its completion pending or its panel up) keeps its win: the
    // plane flying on into something must not put the fail panel over it.
    if (DidaHandler::iswin || panelUp(GameCompletePanel)) return;
    // The reason is read now rather than at impact, so a second crash within the two seconds
    // changes the title. A finish touched one second after a crash sets iswin, and this point is
    // then not reached.
    if (Text* t = FailReason.get()) t->setText(reason_);
    activate(GameFailPanel);
}

void PlaneExplosionController::WinningWait() {
    setSlideToZero();
    silenceEngine();
    if (DidaHandler* director = DidaHandler::instance.get()) director->GameLevelComplete();
    // One outcome panel at a time: a flight that failed first keeps its fail panel.
    if (!panelUp(GameFailPanel)) activate(GameCompletePanel);
}

// Unlike the finish tag, this wins in whatever mode is being played.
void PlaneExplosionController::LevelSuccess() {
    for (auto& p : WinningParticals) activate(p);
    invoke("WinningWait", 3.0f);
    DidaHandler::iswin = true;
}

// The plane is brought back only when a collider is set; the win is reported either way.
void CompleteLevel::Level_Success() {
    if (GameObject* c = collider.get()) {
        c->setActive(false);
        if (DidaHandler* director = DidaHandler::instance.get()) activate(director->Player);
    }
    if (PlaneExplosionController* outcome = PlaneExplosionController::instance.get()) outcome->LevelSuccess();
}

void CompleteLevel::OnCutScene_Closed() {
    DidaHandler* director = DidaHandler::instance.get();
    if (!director) return;
    const Mode2Levels* e = director->modeEntry(director->mode3levels);
    if (!e) return;
    activate(e->cutScene, false);
    activate(director->Player);
    // Plane and camera are moved together so the view resumes at the plane. Without a NewPosition
    // both stay where they were.
    if (GameObject* at = e->NewPosition.get()) {
        for (GameObject* o : {director->Player.get(), director->Camera.get()}) {
            if (!o) continue;
            o->transform().setPosition(at->transform().position());
            o->transform().setRotation(at->transform().rotation());
        }
    }
}

// Uses this component's own references instead of the director's mode entry, and reports no win.
void CompleteLevel::OnCutScene_Closed2() {
    activate(cutScene, false);
    activate(collider, false);
    if (DidaHandler* director = DidaHandler::instance.get()) activate(director->Player);
}

// Here the volume is the finish and the other collider is the plane, the reverse of the
// controller's handler; iswin is left alone.
void LevelComplete::onTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("Player")) activate(GameCompletePanel);
}

}  // namespace sky
