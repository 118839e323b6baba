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

class AeroplaneController;

// Also reports the plane's flight every `reportEvery` seconds of game time:
//   "Flight: 4.0 s, altitude 151 m, speed 72 m/s, bank 35 deg, pitch -4 deg, throttle 0.71"
class FlightTestRig : public Component {
public:
    bool buttonSteering = true;  // false leaves the steering to the tilt axes
    Ref<AeroplaneController> plane;
    float reportEvery = 0.0f;     // 0: no reports

protected:
    void onCreate() override;
    void onStart() override;

private:
    Routine report();
};

}  // namespace sky
