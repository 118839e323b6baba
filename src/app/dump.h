#pragma once
#include <nlohmann/json.hpp>

namespace sky {

class World;

// The world as JSON: active scene, time, the store, what the platform shows over the game,
// and every object.
nlohmann::json dumpWorld(World& world);

}  // namespace sky
