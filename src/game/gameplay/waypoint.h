#pragma once
// Waypoints are invisible markers; a rider follows the children of the scene object named
// "Waypoints", in child order, and is destroyed at the last one.
#include <string>

#include "engine/component.h"

namespace sky {

class Waypoint : public Component {
protected:
    void onStart() override;
};

class WaypointRider : public Component {
public:
    static constexpr float kArrivalDistance = 0.1f;

    int _targetWaypoint = 0;
    Ref<GameObject> _waypoints;  // its transform's children are the chain
    float movementSpeed = 3.0f;

protected:
    void onStart() override;
    void onFixedUpdate() override;

private:
    bool reported_ = false;  // a broken chain is reported once, not every step
    void report(const std::string& problem);
};

}  // namespace sky
