#pragma once
#include <nlohmann/json.hpp>

namespace sky {

class World;

// The world as JSON: active scene, time, time scale, graphics quality, the store, what the
// platform shows over the game, and every object with the state of its on-screen components
// (a label's text, an image's fill, a slider's value, a button's interactable flag).
nlohmann::json dumpWorld(World& world);

}  // namespace sky
