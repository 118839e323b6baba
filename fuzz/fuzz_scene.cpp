// libFuzzer target: a scene file loaded as the game loads one (checked in a scratch world,
// then built); one that loads runs for a few frames, so the components meet the data too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/game_types.h"

namespace {

std::filesystem::path scratchFile() {
    static const std::filesystem::path file = [] {
        auto dir = (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path()) /
                   ("sky_fuzz_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir / "fuzzed.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sky::registerGameTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = scratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::filesystem::path content = SKY_SOURCE_DIR "/content";
    sky::WorldSettings settings;
    settings.contentDir = content;
    sky::World world(settings);
    if (!world.scenes().loadScene(file.string())) return 0;
    for (int frame = 0; frame < 3; ++frame) world.frame(1.0f / 60.0f);
    return 0;
}
