#pragma once
// Flies the current level the way a player would, through the same inputs: it switches the
// control panel to tilt steering, steers with the tilt axes towards the level's route
// points in order, holds its speed with the throttle axis, fires the gun at targets and
// presses the water button when it shows. In crash-test mode it flies into the nearest
// obstacle instead.
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/input.h"

#include "engine/math.h"

namespace sky {

class World;
class GameObject;
class Button;
class BoxCollider;

class Autopilot {
public:
    enum class Goal { FlyTheRoute, Crash };
    enum class Outcome { None, Complete, Fail };

    Autopilot(World& world, Goal goal);
    // Reads the game and moves the controls; call at the start of each frame.
    void step();
    Outcome outcome() const;
    int routeIndex() const { return routeIndex_; }

private:
    // An on-screen control, found once by path and then held by a weak handle.
    struct Control {
        const char* path;
        Ref<Button> button;
    };
    Button* live(Control& control);
    bool useTiltSteering();
    GameObject* route() const;
    GameObject* nearestObstacle(GameObject& plane) const;
    void steerTowards(GameObject& plane, const Vec3& target, bool keepHeight);
    void releaseControls();

    World& world_;
    Goal goal_;
    Control settings_{"Canvas/SettingsButton", {}};
    Control tilt_{"Canvas/ControlPanel/TiltButton", {}};
    Control water_{"Canvas/WaterButton", {}};
    Control fire_{"Canvas/FireButton", {}};
    mutable std::vector<BoxCollider*> boxes_;
    AxisId roll_, pitch_, yaw_, throttle_;  // the tilt and throttle axes it writes
    Ref<GameObject> flown_;  // the route of routeIndex_; a reloaded or next level starts at its first point
    int routeIndex_ = 0;
    bool firing_ = false;
};

}  // namespace sky
