#pragma once
// Flies the current level the way a player would, through the same inputs: it switches the
// control panel to tilt steering, steers with the tilt axes towards the level's route
// points in order, holds its speed with the throttle axis, fires the gun at targets and
// presses the water button when it shows. In crash-test mode it flies into the nearest
// obstacle instead.
#include <string>

#include "engine/math.h"

namespace sky {

class World;
class GameObject;

class Autopilot {
public:
    enum class Goal { FlyTheRoute, Crash };
    enum class Outcome { None, Complete, Fail };

    Autopilot(World& world, Goal goal) : world_(world), goal_(goal) {}
    // Reads the game and moves the controls; call at the start of each frame.
    void step();
    Outcome outcome() const;
    int routeIndex() const { return routeIndex_; }

private:
    bool live(const std::string& path) const;
    bool useTiltSteering();
    GameObject* route() const;
    GameObject* nearestObstacle(GameObject& plane) const;
    void steerTowards(GameObject& plane, const Vec3& target, bool keepHeight);
    void releaseControls();

    World& world_;
    Goal goal_;
    int routeIndex_ = 0;
    bool firing_ = false;
};

}  // namespace sky
