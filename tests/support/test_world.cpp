/*
 * Sets up a world on a content and a data folder for one test, steps it by frames and cleans up
 * afterwards. Types are registered and class flags reset before the world is built.
 */
#include "support/test_world.h"

#include <atomic>
#include <unistd.h>

#include "engine/class_flags.h"
#include "engine/scene_manager.h"

namespace sky::test {

std::filesystem::path freshTempDir(const std::string& label) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("skyward-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // The process id and counter keep names apart; this clears leftovers of an earlier process
    // that had the same id.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path shippedContent() { return std::filesystem::path(SKY_SOURCE_DIR) / "content"; }

TestWorld::TestWorld(std::filesystem::path content, std::filesystem::path data) {
    registerTestTypes();
    ClassFlags::resetAll();
    if (data.empty()) {
        data = freshTempDir("data");
        ownsData = true;
    }
    dataDir = data;
    WorldSettings s;
    s.contentDir = std::move(content);
    s.dataDir = dataDir;
    world = std::make_unique<World>(s);
    log = std::make_unique<LogRecorder>(world->log());
    std::string error;
    world->scenes().loadBuildList(error);
}

TestWorld::~TestWorld() {
    world.reset();
    log.reset();
    // A data folder passed in by the caller is kept.
    if (ownsData) std::filesystem::remove_all(dataDir);
}

// The 1e-9 absorbs rounding: 0.5 s in steps of 0.25 ends after two frames, not three.
void TestWorld::run(double seconds, float frame) {
    const double end = world->time().unscaledTime + seconds - 1e-9;
    while (world->time().unscaledTime < end) world->frame(frame);
}

}  // namespace sky::test
