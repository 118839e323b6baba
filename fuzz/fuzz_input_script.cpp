// libFuzzer target: an input script as the headless runner reads it, then carried out on a
// world flying the test scene.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/game_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<sky::World> world = [] {
        sky::registerGameTypes();
        sky::WorldSettings settings;
        settings.contentDir = SKY_SOURCE_DIR "/content";
        auto w = std::make_unique<sky::World>(settings);
        w->scenes().loadScene("flight_test");
        return w;
    }();
    sky::InputScript script;
    std::vector<std::string> problems;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, "fuzzed", problems) && problems.empty()) __builtin_trap();  // a refusal says why
    script.apply(*world, 1e9);
    world->frame(1.0f / 60.0f);
    return 0;
}
