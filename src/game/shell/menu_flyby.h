#pragma once
// The menu's backdrop: the player's plane flies a slow, banked loop over the valley while
// the camera keeps it in view from a point that drifts around it, so the menu opens on the
// game's own world rather than on a flat colour. The plane shows where the panels leave
// room (up and to the left of the middle), whatever the drift.
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class MenuFlyby : public Component {
public:
    Ref<GameObject> plane;
    Ref<GameObject> camera;
    Vec3 center{0.0f, 130.0f, 0.0f};  // the loop's middle
    float radius = 90.0f;             // metres
    float speed = 24.0f;              // metres a second along the loop
    float bank = 22.0f;               // degrees, into the turn
    float cameraDistance = 30.0f;
    float driftSeconds = 40.0f;       // one sweep of the camera round the plane and back
    // Where on the screen the plane sits, as fractions of the half-width and half-height
    // from the middle (left and up are negative and positive).
    Vec2 screenOffset{-0.55f, 0.35f};
    float propellerTurnsPerSecond = 12.0f;
    std::string skybox;  // the menu's sky, set when the menu starts (empty: as it was)

    // The poses for a moment of the loop (tests, and the first frame).
    void place(double seconds);

protected:
    void onStart() override;
    void onUpdate() override;

private:
    double elapsed_ = 0.0;
};

}  // namespace sky
