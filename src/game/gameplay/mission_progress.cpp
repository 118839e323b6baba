/*
 * Tracks what the player has achieved in the running level and draws it on the screen. The first
 * successful update collects the level's triggers into objectives_, sorted along the route; from
 * then on follow polls their state each frame and marks them done. The drawing methods read what
 * follow leaves behind (the done flags, next_ and flashAt_), so it has to run before them. The
 * director supplies the level, plane and camera, and also the running counts of gates and targets.
 */
#include "game/gameplay/mission_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/physics/physics_components.h"
#include "engine/render_scene.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/equipment/trigger_event.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/baloon_pickup.h"
#include "game/gameplay/checkpoint_controller.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/target_count.h"

namespace sky {
namespace {

// Indexed through slot(), so the order must match the values of Kind. Marks need no name because
// they are never given a counter.
constexpr const char* kKindNames[] = {"Gates", "Balloons", "Coins", "Targets"};
constexpr float kFlashSeconds = 0.8f;
constexpr float kTickSeconds = 0.35f;
// The top banner's strip, in canvas units at the top centre, is the ad's.
constexpr float kBannerHalfWidth = 320.0f, kBannerHeight = 100.0f;
const Vec4 kFlash(1.8f, 1.7f, 1.1f, 1.0f);   // a passed gate lights up ...
const Vec4 kPassed(0.45f, 1.0f, 0.55f, 1.0f);  // ... and stays green
const Vec4 kTickColor(1.0f, 0.85f, 0.25f, 1.0f);
const Vec4 kCounterColor(1.0f);

int slot(MissionProgress::Kind k) { return static_cast<int>(k); }

// Where `p` lies along the polyline: the index of the nearest leg plus the fraction of it.
float alongRoute(const std::vector<Vec3>& route, Vec3 p) {
    // Example: on a route through z = 0, 100 and 200, a point beside z = 150 is nearest to the
    // second leg, halfway along, and gives 1.5. A route of one point has no legs and gives 0.
    float best = 1e30f, along = 0.0f;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const Vec3 a = route[i], d = route[i + 1] - a;
        const float len2 = glm::dot(d, d);
        // Two route points at the same place make a leg of length zero; the test avoids dividing
        // by it.
        const float t = len2 > 0.0f ? clamp01(glm::dot(p - a, d) / len2) : 0.0f;
        const float dist = glm::length(p - (a + d * t));
        // The small margin keeps the earlier leg when two are equally near, so rounding does not
        // decide between them.
        if (dist < best - 1e-3f) {
            best = dist;
            along = static_cast<float>(i) + t;
        }
    }
    return along;
}

bool isMarkTag(const std::string& tag) {
    return tag == "Finish" || tag == "Finish2" || tag == "DropZone" || tag == "CutScene";
}

}  // namespace

int MissionProgress::count(Kind kind) const {
    const DidaHandler* d = DidaHandler::instance.get();
    const int all = total(kind);
    // Gates and targets use the director's own counters, limited to what was collected: 6 kills
    // among 5 targets show as 5 / 5. Without a director the done flags are counted instead.
    if (kind == Kind::Gate && d) return std::min(d->levelwiseCheckpoint_Counter, all);
    if (kind == Kind::Target && d) return std::min(d->TargetKill, all);
    int n = 0;
    for (const Objective& o : objectives_) n += o.kind == kind && o.done ? 1 : 0;
    return n;
}

int MissionProgress::total(Kind kind) const {
    int n = 0;
    for (const Objective& o : objectives_) n += o.kind == kind ? 1 : 0;
    return n;
}

// The running level's objectives, in the order its route meets them.
bool MissionProgress::collect() {
    DidaHandler* d = DidaHandler::instance.get();
    GameObject* level = d ? d->levelObject() : nullptr;
    GameObject* plane = d ? d->Player.get() : nullptr;
    // Nothing has been added up to this point, so onUpdate can simply call again next frame until
    // level and plane exist.
    if (!level || !plane) return false;
    // The plane's start is the first route point, so objectives before the first marked point are
    // ordered as well. Without a Route, each objective gets 0 and the stable sort keeps the order
    // in which they were found.
    std::vector<Vec3> route{plane->transform().position()};
    if (GameObject* points = d->levelRoute())
        for (Transform* p : points->transform().children()) route.push_back(p->position());

    auto add = [&](Kind kind, GameObject& o) {
        Objective obj;
        obj.kind = kind;
        obj.object = &o;
        // The position is copied because a balloon's object is gone by the time its burst is
        // played there.
        obj.at = o.transform().position();
        obj.along = alongRoute(route, obj.at);
        if (auto* look = o.getComponent<MeshRenderer>()) {
            obj.look = look;
            obj.tint = look->color;
        }
        objectives_.push_back(obj);
        // This pointer holds only until the next push_back may move the vector, so callers use it
        // at once.
        return &objectives_.back();
    };
    std::vector<Collider*> volumes;
    level->getComponentsInChildren(volumes);
    for (Collider* c : volumes) {
        GameObject& o = c->gameObject();
        if (!c->isTrigger) continue;
        // The first match decides: a gate that also carries a mark's tag is still a gate.
        if (auto* gate = o.getComponent<CheckPointController>()) {
            add(Kind::Gate, o)->gate = gate;
        } else if (o.getComponent<BaloonPickup>()) {
            add(Kind::Balloon, o);
        } else if (o.compareTag("Coin")) {
            add(Kind::Coin, o);
        } else if (auto* target = o.getComponent<TargetCount>()) {
            add(Kind::Target, o)->explosion = target->Explosion;
        } else if (isMarkTag(o.tag()) || o.getComponent<TriggerEvent>()) {
            add(Kind::Mark, o);
        }
    }
    std::stable_sort(objectives_.begin(), objectives_.end(),
                     [](const Objective& a, const Objective& b) { return a.along < b.along; });

    // The level's goal: what it asks to collect or shoot, else its gates.
    for (Kind k : {Kind::Target, Kind::Balloon, Kind::Coin})
        if (total(k) > 0 && shownKinds_.size() < counters.size()) shownKinds_.push_back(k);
    // Gates are the fallback only: a level with 3 balloons and 8 gates shows the balloons alone.
    if (shownKinds_.empty() && total(Kind::Gate) > 0 && !counters.empty()) shownKinds_.push_back(Kind::Gate);
    for (size_t i = 0; i < counters.size(); ++i)
        if (Text* t = counters[i].get()) {
            // Zero means not read yet. The first counter found gives the resting size for all of
            // them, and showCounters scales from it.
            if (counterSize_ == 0.0f) counterSize_ = t->fontSize();
            t->gameObject().setActive(i < shownKinds_.size());
        }
    return true;
}

void MissionProgress::play(std::vector<Ref<GameObject>>& pool, size_t& turn, Vec3 at) {
    if (pool.empty()) return;
    // Effects are taken in turn: a pool of 3 plays 0, 1, 2 and then 0 again, so one still playing
    // is cut short only when the pool has gone round.
    GameObject* effect = pool[turn++ % pool.size()].get();
    if (!effect) return;
    effect->transform().setPosition(at);
    effect->setActive(false);  // from the start again, if it was still playing
    effect->setActive(true);
}

// What the triggers did since the last frame, each answered at once.
void MissionProgress::follow(double now) {
    int lastDone = -1;
    for (size_t i = 0; i < objectives_.size(); ++i) {
        Objective& o = objectives_[i];
        GameObject* object = o.object.get();
        // Coins and marks may start inactive. Without seen, one that has not appeared yet would
        // count as already taken.
        if (object && object->activeInHierarchy()) o.seen = true;
        if (!o.done) {
            switch (o.kind) {
            case Kind::Gate: o.done = !o.gate || o.gate->ismarked; break;
            case Kind::Balloon: o.done = !object; break;
            // activeSelf ignores the parents, so switching off a whole group does not count as
            // collecting its coins.
            case Kind::Coin: o.done = o.seen && (!object || !object->activeSelf()); break;
            case Kind::Target: o.done = !object || (o.explosion && o.explosion->activeSelf()); break;
            case Kind::Mark: o.done = o.seen && (!object || !object->activeSelf()); break;
            }
            // Reached once per objective, since done is never cleared here; the time stamp and the
            // effects therefore happen a single time.
            if (o.done) {
                o.doneAt = now;
                if (o.kind == Kind::Gate) flashAt_ = now;
                if (o.kind == Kind::Balloon) play(bursts, burstTurn_, o.at);
                if (o.kind == Kind::Coin) play(sparkles, sparkleTurn_, o.at);
            }
        }
        if (o.done) lastDone = static_cast<int>(i);
        if (o.kind == Kind::Gate && o.done && o.look) {
            // Squaring t holds the flash longer: after 0.4 of 0.8 seconds t is 0.5, but only a
            // quarter of the way to green is covered.
            const float t = o.doneAt < 0.0 ? 1.0f : clamp01(static_cast<float>(now - o.doneAt) / kFlashSeconds);
            if (t < 1.0f || o.look->color != kPassed) o.look->color = glm::mix(kFlash, kPassed, t * t);
        }
    }
    // The next objective comes after the last one done: what the player flew past is behind.
    next_ = -1;
    // With objectives 0 and 2 done, the search starts at 3 and a missed 1 is not pointed at again.
    // With none done, lastDone is -1 and it starts at 0. Inactive ones are passed over.
    for (size_t i = static_cast<size_t>(lastDone + 1); i < objectives_.size(); ++i) {
        const Objective& o = objectives_[i];
        GameObject* object = o.object.get();
        if (!o.done && object && object->activeInHierarchy()) {
            next_ = static_cast<int>(i);
            break;
        }
    }
}

void MissionProgress::showCounters(double now) {
    for (size_t i = 0; i < shownKinds_.size() && i < counters.size(); ++i) {
        Text* t = counters[i].get();
        if (!t) continue;
        const Kind kind = shownKinds_[i];
        const int n = count(kind), s = slot(kind);
        if (n != shownCount_[s]) {
            // A negative count means nothing has been shown yet, so the first text appears without
            // a tick.
            if (shownCount_[s] >= 0 && n > shownCount_[s]) tickAt_[s] = now;
            shownCount_[s] = n;
            char line[32];
            std::snprintf(line, sizeof line, "%s %d / %d", kKindNames[s], n, total(kind));
            t->assignText(line);
        }
        // A tick: the counter swells and glows gold, then settles.
        const float u = tickAt_[s] < 0.0 ? 1.0f : clamp01(static_cast<float>(now - tickAt_[s]) / kTickSeconds);
        // A counter of size 40 jumps to 52, is at 46 after 0.175 seconds and back at 40 after
        // 0.35.
        const float swell = 1.0f + 0.3f * (1.0f - u);
        if (t->fontSize() != counterSize_ * swell) t->setFontSize(counterSize_ * swell);
        t->color = glm::mix(kTickColor, kCounterColor, u);
    }
}

void MissionProgress::showPointer(GameObject& plane) {
    UiRect* rect = pointer.get();
    if (!rect) return;
    GameObject& shown = rect->gameObject();
    DidaHandler* d = DidaHandler::instance.get();
    const Camera* eye = d && d->Camera ? d->Camera->getComponent<Camera>() : nullptr;
    const Canvas* canvas = canvasOf(shown);
    if (next_ < 0 || !eye || !canvas) {
        shown.setActive(false);
        return;
    }
    shown.setActive(true);
    const Vec3 target = objectives_[static_cast<size_t>(next_)].at;
    const Vec3 camPos = eye->transform().position();
    // The mark in the camera's own axes: x to the right, y up and z ahead.
    const Vec3 local = glm::inverse(eye->transform().rotation()) * (target - camPos);
    const Vec2 size = canvas->size();
    const float aspect = size.x / std::max(size.y, 1.0f);
    const float tanHalf = std::tan(eye->fieldOfView * 0.5f * kDeg2Rad);
    // The pointer keeps to a frame clear of the screen's edges and of the buttons along the
    // top and bottom; under the top banner's strip it moves down out of it.
    const Vec2 lo(100.0f, 160.0f), hi(size.x - 100.0f, size.y - 120.0f);
    const Vec2 centre = size * 0.5f;
    Vec2 at;
    float degrees = 180.0f;  // over the mark: pointing down at it
    bool inView = false;
    // Marks behind or almost level with the camera are kept out of the division by z, which would
    // mirror them or blow up.
    if (local.z > 1.0f) {
        const Vec2 ndc(local.x / (local.z * tanHalf * aspect), local.y / (local.z * tanHalf));
        inView = std::abs(ndc.x) < 0.95f && std::abs(ndc.y) < 0.95f;
        // The 55 units lift the arrow above the mark it points down at.
        at = centre + ndc * centre + Vec2(0.0f, 55.0f);
    }
    if (!inView) {
        // Off screen: at the frame's edge, on the line from the centre towards it.
        Vec2 dir = local.z > 1.0f ? Vec2(local.x / aspect, local.y) : Vec2(local.x, -std::abs(local.z));
        if (glm::length(dir) < 1e-4f) dir = Vec2(0.0f, -1.0f);
        dir = glm::normalize(dir);
        // The nearest frame side along dir wins. On a 1920 by 1080 canvas, dir (0.8, 0.6) reaches
        // the right side at 1075 and the top at 700, so the arrow sits at (1520, 960).
        float t = 1e30f;
        if (dir.x > 1e-4f) t = std::min(t, (hi.x - centre.x) / dir.x);
        if (dir.x < -1e-4f) t = std::min(t, (lo.x - centre.x) / dir.x);
        if (dir.y > 1e-4f) t = std::min(t, (hi.y - centre.y) / dir.y);
        if (dir.y < -1e-4f) t = std::min(t, (lo.y - centre.y) / dir.y);
        at = centre + dir * t;
        // The arrow points up at 0 degrees, hence the 90 taken off: a mark straight to the right
        // gives -90.
        degrees = std::atan2(dir.y, dir.x) * kRad2Deg - 90.0f;
    }
    at = glm::clamp(at, lo, hi);
    // Within 380 units of the centre line the top limit drops from 120 to 160 units below the
    // screen's edge.
    if (std::abs(at.x - centre.x) < kBannerHalfWidth + 60.0f) at.y = std::min(at.y, size.y - kBannerHeight - 60.0f);
    for (const Ref<GameObject>& box : keepClear)
        if (GameObject* b = box.get(); b && b->activeInHierarchy()) {
            const Rect r = uiRectOf(*b);
            if (at.x > r.min.x - 60.0f && at.x < r.max().x + 60.0f) at.y = std::min(at.y, r.min.y - 90.0f);
        }
    // With both anchors at zero, the position counts from the lower left corner, as at does.
    rect->anchorMin = rect->anchorMax = Vec2(0.0f);
    rect->anchoredPosition = at;
    if (Image* a = arrow.get()) a->rotation = degrees;
    if (Text* t = distance.get()) {
        // The distance reads clear of the mark: above the arrow over it, on the screen's side
        // of the arrow at the edge.
        if (auto* r = t->gameObject().getComponent<UiRect>()) {
            const float a = (degrees + 90.0f) * kDeg2Rad;
            // At the edge the label is shifted against the arrow's direction: for an arrow
            // pointing right it lies at (-62, 8).
            r->anchoredPosition = inView ? Vec2(0.0f, 52.0f) : Vec2(std::cos(a), std::sin(a)) * -62.0f + Vec2(0.0f, 8.0f);
        }
        const int metres = static_cast<int>(std::lround(glm::length(target - plane.transform().position())));
        if (metres != shownMetres_) {
            shownMetres_ = metres;
            char line[16];
            std::snprintf(line, sizeof line, "%d m", metres);
            t->assignText(line);
        }
    }
}

void MissionProgress::showZones(double now) {
    const GameObject* sign = wrongWaySign.get();
    const bool wrongWay = sign && sign->activeInHierarchy();
    const GameObject* button = waterButton.get();
    const bool water = button && button->activeInHierarchy();
    const char* said = nullptr;
    // These tests compare with last frame's flags, so the flags may be updated only afterwards. If
    // several changes fall in one frame, the last matching message is the one shown.
    if (water && !waterShown_) said = "Water zone: slow motion, drop the water";
    if (!water && waterShown_) said = "Water dropped: full speed again";
    if (!wrongWay && wrongWayShown_) said = "Wrong-way zone behind you";
    waterShown_ = water;
    if (wrongWay != wrongWayShown_) {
        wrongWayShown_ = wrongWay;
        if (Text* t = sign ? sign->getComponent<Text>() : nullptr) {
            // The colour is stored on entry and put back on leaving. The pulse below scales this
            // stored alpha, not the current one, so the text does not fade further with each
            // frame.
            if (wrongWay) wrongWayColor_ = t->color;
            else t->color = wrongWayColor_;
        }
    }
    // The warning pulses while it is up, so it is seen as it begins.
    if (wrongWay)
        if (Text* t = sign->getComponent<Text>())
            t->color.a = wrongWayColor_.a * (0.55f + 0.45f * std::abs(std::cos(static_cast<float>(now) * 5.0f)));
    Text* label = notice.get();
    if (!label) return;
    if (said) {
        label->assignText(said);
        noticeUntil_ = now + noticeSeconds;
    }
    label->gameObject().setActive(now < noticeUntil_);
}

void MissionProgress::showFlash(double now) {
    Image* glow = flash.get();
    if (!glow) return;
    // The full alpha must be read before the first write below, which would otherwise replace it
    // with a faded one.
    if (flashAlpha_ == 0.0f) flashAlpha_ = glow->color.a;
    // The factor 2 ends the glow after 0.4 seconds, half the gate's own flash. At 0.1 seconds u is
    // 0.25 and about 56 percent of the alpha is left.
    const float u = flashAt_ < 0.0 ? 1.0f : clamp01(static_cast<float>(now - flashAt_) / kFlashSeconds * 2.0f);
    glow->gameObject().setActive(u < 1.0f);
    glow->color.a = flashAlpha_ * (1.0f - u) * (1.0f - u);
}

bool MissionProgress::hidden(GameObject* plane) const {
    // A null plane counts as hidden, which is what lets onUpdate dereference plane after its early
    // return.
    if (!plane || !plane->activeInHierarchy() || DidaHandler::iswin) return true;  // a cut-scene, a win
    if (const auto* input = plane->getComponent<AeroplaneUserControl4Axis>(); input && !input->enabled())
        return true;  // crashed
    for (const Ref<GameObject>& b : blockers)
        if (b && b->activeInHierarchy()) return true;
    // Another camera films (a cut-scene's).
    const DidaHandler* d = DidaHandler::instance.get();
    const Camera* eye = d && d->Camera ? d->Camera->getComponent<Camera>() : nullptr;
    for (const Camera* c : world().renderScene().cameras())
        if (c != eye && c->isActiveAndEnabled() && (!eye || c->depth > eye->depth)) return true;
    return false;
}

void MissionProgress::onUpdate() {
    if (!collected_) collected_ = collect();
    if (!collected_) return;
    const double now = world().time().time;
    DidaHandler* d = DidaHandler::instance.get();
    GameObject* plane = d ? d->Player.get() : nullptr;
    // Progress and zones are followed even while the display is hidden, so nothing passed in that
    // time is lost when it returns.
    follow(now);
    showZones(now);
    const bool hide = hidden(plane);
    if (GameObject* g = group.get()) g->setActive(!hide);
    if (hide) return;
    showCounters(now);
    showPointer(*plane);
    showFlash(now);
}

}  // namespace sky
