#pragma once
// Where the target is on the mini-map: its x and z mapped from the world rectangle
// worldMin..worldMax to 0..1, clamped to the map's edge. Worked out once a frame.
#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class MiniMap : public Component {
public:
    Ref<GameObject> target;
    // A UI object shown at the target's place on the map (its anchors follow the marker).
    Ref<GameObject> marker;
    Vec2 worldMin{-2000.0f, -2000.0f};  // world x, z at the map's lower left
    Vec2 worldMax{2000.0f, 2000.0f};

    // The latest position; stays put while there is no target.
    Vec2 markerPosition() const { return marker_; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    Vec2 marker_{0.5f, 0.5f};
};

}  // namespace sky
