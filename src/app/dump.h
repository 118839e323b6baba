#pragma once
#include <nlohmann/json_fwd.hpp>

namespace sky {

class World;

// The world as JSON: active scene, time, time scale, graphics quality, the store, what the
// platform shows over the game, and every object with the state of its on-screen components
// (a label's text, an image's fill, a slider's value, a button's interactable flag).
nlohmann::json dumpWorld(World& world);

// The flight as a page shows it to its tests: whether tilt steers ("tiltSteering") and, in
// flight, the plane's "RollAngle", "PitchAngle" and "ForwardSpeed" ("plane").
nlohmann::json flightState(World& world);

}  // namespace sky
