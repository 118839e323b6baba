/*
 * Tells the type registry which fields and operations the equipment components offer, under the
 * names given here. Plain fields go in with their member pointer alone; numbers with a lower limit
 * go through `bounded`, which checks the value before storing it. Each default stays in the
 * component's own header, so a refused value leaves it in place.
 */
#include "game/equipment/equipment_types.h"

#include <string>

#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "game/equipment/auto_cam.h"
#include "game/equipment/cut_scene_player.h"
#include "game/equipment/effect.h"
#include "game/equipment/mini_map.h"
#include "game/equipment/path_mover.h"
#include "game/equipment/panel_cover.h"
#include "game/equipment/panel_switch.h"
#include "game/equipment/plane_gun.h"
#include "game/equipment/trigger_event.h"

namespace sky {
namespace {

// A number field that must not be below `least` (or must be above it, when `strictly`).
template <class C>
void bounded(TypeBuilder<C>& type, const char* name, float C::*member, float least, bool strictly) {
    // Both wordings speak of 0, so they fit only a `least` of 0, which every call here passes.
    // They are string literals, so the lambda can keep the pointer after this function returns.
    const char* label = strictly ? "positive number" : "number, 0 or more";
    type.custom(name, label, [member, least, strictly, label](C& c, const Json& j, FieldContext& ctx) {
        float v = 0.0f;
        if (!FieldCodec<float>::decode(j, v, ctx)) return false;
        // Written as negated comparisons so that NaN, which fails every comparison, is refused
        // too. With `least` 0, a value of 0 passes the loose test and fails the strict one.
        if (strictly ? !(v > least) : !(v >= least)) {
            ctx.error(std::string("must be a ") + label + ", not " + j.dump());
            return false;
        }
        c.*member = v;
        return true;
    });
}

}  // namespace

void registerEquipmentTypes() {
    auto& r = TypeRegistry::global();

    auto cam = r.add<AutoCam>("AutoCam");
    cam.field("target", &AutoCam::target).field("offset", &AutoCam::offset);
    // A speed of 0 is allowed: the easing share 1 - e^0 is then 0, and the rig holds its place
    // between snaps.
    bounded(cam, "moveSpeed", &AutoCam::moveSpeed, 0.0f, false);
    bounded(cam, "turnSpeed", &AutoCam::turnSpeed, 0.0f, false);
    bounded(cam, "lookAhead", &AutoCam::lookAhead, 0.0f, false);
    bounded(cam, "maxLookAhead", &AutoCam::maxLookAhead, 0.0f, false);
    bounded(cam, "clearance", &AutoCam::clearance, 0.0f, false);
    // `minHeight` has no lower limit, because its default is minus infinity and a floor below zero
    // is valid.
    cam.field("minHeight", &AutoCam::minHeight).field("watchOffset", &AutoCam::watchOffset);

    auto mover = r.add<PathMover>("PathMover");
    mover.field("path", &PathMover::path).field("loop", &PathMover::loop);
    bounded(mover, "speed", &PathMover::speed, 0.0f, false);

    auto cutScene = r.add<CutScenePlayer>("CutScenePlayer");
    bounded(cutScene, "length", &CutScenePlayer::length, 0.0f, false);
    cutScene.field("tracks", &CutScenePlayer::tracks).field("onEnd", &CutScenePlayer::onEnd);

    auto effect = r.add<Effect>("Effect");
    // 0 is a meaningful lifetime here: the effect stays until something else hides it.
    bounded(effect, "lifetime", &Effect::lifetime, 0.0f, false);

    auto gun = r.add<PlaneGun>("PlaneGun");
    bounded(gun, "interval", &PlaneGun::interval, 0.0f, true);
    bounded(gun, "bulletSpeed", &PlaneGun::bulletSpeed, 0.0f, false);
    bounded(gun, "bulletLifetime", &PlaneGun::bulletLifetime, 0.0f, true);
    bounded(gun, "bulletRadius", &PlaneGun::bulletRadius, 0.0f, true);
    gun.field("muzzle", &PlaneGun::muzzle)
        .op("StartFiring", &PlaneGun::StartFiring)
        .op("StopFiring", &PlaneGun::StopFiring)
        .op("Fire", &PlaneGun::Fire);

    r.add<PanelCover>("PanelCover").field("covers", &PanelCover::covers);
    r.add<PanelSwitch>("PanelSwitch").op("Open", &PanelSwitch::Open).op("Close", &PanelSwitch::Close);

    r.add<TriggerEvent>("TriggerEvent")
        .field("tag", &TriggerEvent::tag)
        .field("once", &TriggerEvent::once)
        .field("onEnter", &TriggerEvent::onEnter);

    // The rule that `worldMax` exceeds `worldMin` spans two fields, so it is not checked here; the
    // map's start step logs it.
    r.add<MiniMap>("MiniMap")
        .field("target", &MiniMap::target)
        .field("marker", &MiniMap::marker)
        .field("worldMin", &MiniMap::worldMin)
        .field("worldMax", &MiniMap::worldMax)
        .field("gates", &MiniMap::gates)
        .field("finishes", &MiniMap::finishes)
        .field("icons", &MiniMap::icons)
        .field("fitToMarks", &MiniMap::fitToMarks)
        .field("margin", &MiniMap::margin);
}

}  // namespace sky
