#pragma once
// The mini-map: where the target is, its x and z mapped from the world rectangle
// worldMin..worldMax to 0..1 and clamped to the map's edge, its marker turned to its
// heading; and the level's gates and finish that are live, each on an icon of a fixed pool.
// With `fitToMarks` the rectangle frames the live marks and the
// target, square, the first time there are any. Worked out once a frame, allocating nothing.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class MiniMap : public Component {
public:
    Ref<GameObject> target;
    // A UI object shown at the target's place on the map (its anchors follow the marker, its
    // image turns with the target's heading).
    Ref<GameObject> marker;
    Vec2 worldMin{-2000.0f, -2000.0f};  // world x, z at the map's lower left
    Vec2 worldMax{2000.0f, 2000.0f};
    std::vector<Ref<GameObject>> gates;     // shown while live
    std::vector<Ref<GameObject>> finishes;  // shown while live
    std::vector<Ref<GameObject>> icons;     // UI objects with an image, used in turn for the marks
    bool fitToMarks = false;
    float margin = 0.15f;  // of the marks' extent, on each side, when fitting

    // The latest position; stays put while there is no target.
    Vec2 markerPosition() const { return marker_; }
    // The marker's turn, degrees counter-clockwise (0: the target heads along +z, map up).
    float markerRotation() const { return rotation_; }
    // Where a world point lies on the map, 0..1 on both axes.
    Vec2 mapPoint(const Vec3& p) const;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void fit();
    void place(GameObject& icon, Vec2 at, const char* sprite, Vec4 color, float size);

    Vec2 marker_{0.5f, 0.5f};
    float rotation_ = 0.0f;
    bool fitted_ = false;
};

}  // namespace sky
