/*
 * Reads cut-scene tracks from scene data and plays them. Becoming live stamps the start time and
 * poses the objects at their starts; each update then poses them by the elapsed share of the
 * length. The first update at or past the length sets the end pose and fires the end event, with
 * `playing_` keeping later updates from firing it again.
 */
#include "game/equipment/cut_scene_player.h"

#include <nlohmann/json.hpp>

#include "engine/field_codecs.h"
#include "engine/world.h"
#include "game/equipment/placement.h"

namespace sky {

bool FieldCodec<CutSceneTrack>::decode(const Json& j, CutSceneTrack& out, FieldContext& ctx) {
    if (!j.is_object()) return detail::typeError(ctx, name(), j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "object" && it.key() != "from" && it.key() != "to") {
            ctx.error("track has an unknown key '" + it.key() + "'");
            return false;
        }
    for (const char* key : {"object", "from", "to"})
        if (!j.contains(key)) {
            ctx.error(std::string("track needs \"") + key + "\"");
            return false;
        }
    if (j["object"].is_null()) {
        ctx.error("track needs an object to move");
        return false;
    }
    return FieldCodec<Ref<GameObject>>::decode(j["object"], out.object, ctx) &&
           FieldCodec<Vec3>::decode(j["from"], out.from, ctx) &&
           FieldCodec<Vec3>::decode(j["to"], out.to, ctx);
}

void CutScenePlayer::onEnable() {
    // Scaled time stands still while paused, so the cut-scene does too.
    startedAt_ = world().time().time;
    playing_ = true;
    pose(0.0f);
}

void CutScenePlayer::onDisable() { playing_ = false; }

void CutScenePlayer::onUpdate() {
    if (!playing_) return;
    const float elapsed = static_cast<float>(world().time().time - startedAt_);
    // A length of 0 never gets into this branch, so the division is never by zero and the first
    // update goes straight to the end.
    if (elapsed < length) {
        pose(elapsed / length);
        return;
    }
    // Cleared before the event fires: a binding that switches this object off and on again starts
    // a new run, which clearing it later would stop.
    playing_ = false;
    pose(1.0f);
    world().log().info("cut-scene " + gameObject().name() + " ended");
    // The end event often switches this cut-scene off; nothing of it is used afterwards.
    fireUiBindings(onEnd);
}

void CutScenePlayer::pose(float t) {
    for (const CutSceneTrack& track : tracks)
        if (GameObject* o = track.object.get()) equipment::placeObject(*o, lerp(track.from, track.to, t));
}

}  // namespace sky
