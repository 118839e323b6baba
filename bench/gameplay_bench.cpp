// One headless frame of a mode-1 level in flight: every component of the gameplay scene,
// physics, triggers and UI, no rendering; with its heap allocations per frame. The levels: gates,
// balloons (popped, bursting and counted), coins with the finish mark's celebration, and a
// wrong-way zone, so the events' answers are in the frames measured.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/autopilot.h"
#include "engine/alloc_counter.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/game_types.h"

namespace sky {
namespace {

void BM_GameplayFrame(benchmark::State& state) {
    registerGameTypes();
    WorldSettings s;
    s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
    auto world = std::make_unique<World>(s);
    world->store().setInt("Mode", 0);
    world->store().setInt("Level", static_cast<int>(state.range(0)));
    // A player's store holds the balloon count from their first balloon on; the first write
    // of a key ever makes its entry, once in the life of the game.
    world->store().setInt("Baloon", 0);
    // The program prints every log line through a sink.
    long long lines = 0;
    world->log().addSink([&lines](LogLevel, std::string_view) { ++lines; });
    if (!world->scenes().loadScene("AircraftPropeller4Axis")) {
        state.SkipWithError("the gameplay scene did not load");
        return;
    }
    Autopilot pilot(*world, Autopilot::Goal::FlyTheRoute);
    world->setPlatformEvents([&] { pilot.step(); });
    // Into steady flight (the objective typed and gone, tilt steering chosen), or on to where
    // the level's events come.
    for (int i = 0; i < 60 * state.range(1); ++i) world->frame(1.0f / 60);
    long long frames = 0;
    const long long before = heapAllocations();
    for (auto _ : state) {
        world->frame(1.0f / 60);
        ++frames;
        if (pilot.outcome() != Autopilot::Outcome::None) {
            state.SkipWithError("the level ended during the benchmark");
            break;
        }
    }
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(heapAllocations() - before) / static_cast<double>(frames) : 0.0;
}
// {mode-1 level, seconds flown before the 20 s measured}
BENCHMARK(BM_GameplayFrame)
    ->Args({0, 6})
    ->Args({1, 6})
    ->Args({2, 22})
    ->Args({4, 6})
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sky
