#pragma once
// A headless world for tests: a fresh temporary data folder, the shipped or a given content
// folder, every log line kept, and helpers to step frames.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/world.h"

namespace sky::test {

std::filesystem::path freshTempDir(const std::string& label);
std::filesystem::path shippedContent();
// Describes the component types the test binary knows: the engine's in the engine's tests,
// all of them in the others. TestWorld calls it.
void registerTestTypes();

struct TestWorld {
    explicit TestWorld(std::filesystem::path content = shippedContent(),
                       std::filesystem::path data = {});
    ~TestWorld();
    World& operator*() { return *world; }
    World* operator->() { return world.get(); }
    // Runs frames of 1/60 s until `seconds` of unscaled time have passed.
    void run(double seconds, float frame = 1.0f / 60.0f);

    std::filesystem::path dataDir;
    bool ownsData = false;
    std::unique_ptr<World> world;
    std::unique_ptr<LogRecorder> log;
};

}  // namespace sky::test
