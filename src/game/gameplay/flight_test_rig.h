#pragma once
// Equipment of the flight test scene: volumes that count the plane's passes, and a rig that
// starts the flight in button steering as a level start does.
#include <string>

#include "engine/component.h"

namespace sky {

// Counts entries of objects tagged `countTag` and writes each to the log:
//   "TriggerCounter: Gate03 entered by Plane (2)"
class TriggerCounter : public Component {
public:
    std::string countTag = "Player";
    int count() const { return count_; }

protected:
    void onTriggerEnter(Collider& other) override;

private:
    int count_ = 0;
};

class FlightTestRig : public Component {
public:
    bool buttonSteering = true;  // false leaves the steering to the tilt axes

protected:
    void onCreate() override;
};

}  // namespace sky
