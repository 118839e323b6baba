#pragma once
// A cut-scene: while its object is live it plays for `length` seconds of game time, moving
// the objects of its tracks, then fires its end event once. It starts over from the
// beginning every time its object becomes live; switched off early, it ends without the
// event. Pausing the game (time scale 0) holds it.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/button.h"

namespace sky {

// Moves `object` in a straight line from `from` to `to` (world positions) over the length.
struct CutSceneTrack {
    Ref<GameObject> object;
    Vec3 from{0.0f};
    Vec3 to{0.0f};
};

// Scene form {"object": path, "from": [x, y, z], "to": [x, y, z]}.
template <>
struct FieldCodec<CutSceneTrack> {
    static const char* name() { return "track {\"object\": path, \"from\": [x, y, z], \"to\": [x, y, z]}"; }
    static bool decode(const Json& j, CutSceneTrack& out, FieldContext& ctx);
};

class CutScenePlayer : public Component {
public:
    float length = 3.0f;  // seconds
    std::vector<CutSceneTrack> tracks;
    std::vector<UiBinding> onEnd;

    bool playing() const { return playing_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

private:
    void pose(float t);
    double startedAt_ = 0.0;
    bool playing_ = false;
};

}  // namespace sky
