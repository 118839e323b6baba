#pragma once
// The edges of the world for the plane. The sea is ground: outside the water zones, the
// plane touching its surface crashes ("Hit the sea"). Past the edge of the terrain the
// "Turn back" warning counts down; still outside when it runs out, the flight fails ("Out
// of bounds"). Both go through the plane's one crash routine. Runs at the physics rate, in
// scaled time, so a paused game stands still.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class Text;

class FlightBounds : public Component {
public:
    static constexpr const char* kSeaReason = "Hit the sea";
    static constexpr const char* kOutReason = "Out of bounds";

    Ref<GameObject> sea;                  // its height is the sea's surface
    Vec2 worldMin{-2000.0f, -2000.0f};    // world x, z of the terrain's corners
    Vec2 worldMax{2000.0f, 2000.0f};
    std::vector<Ref<GameObject>> waterZones;  // box volumes where the water's own rules hold
    Ref<GameObject> warning;              // the "Turn back" warning
    Ref<Text> warningCount;               // its whole seconds left
    float turnBackSeconds = 10.0f;
    float clearance = 1.5f;               // from the plane's origin down to its underside

    bool outside() const { return outsideFor_ >= 0.0f; }
    float secondsLeft() const;

protected:
    void onFixedUpdate() override;

private:
    bool inWaterZone(const Vec3& p) const;
    void showWarning(bool show);

    float outsideFor_ = -1.0f;  // negative while inside
    int shownCount_ = -1;
};

}  // namespace sky
