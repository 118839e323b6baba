// The renderer on a mode-1 level in flight: the CPU time of one frame's submission (with its
// heap allocations and draw calls), and whole frames rasterised by Mesa's software driver at
// two screen sizes.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>

#include "app/autopilot.h"
#include "engine/alloc_counter.h"
#include "engine/render/renderer.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/game_types.h"
#include "support/gl_context.h"

namespace sky {
namespace {

struct Flight {
    std::unique_ptr<World> world;
    std::unique_ptr<Autopilot> pilot;
    render::Renderer renderer;

    bool start(benchmark::State& state, int level, int width, int height) {
        std::string error;
        if (!test::sharedGl(width, height, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        if (!renderer.init(SKY_FONT_FILE, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        renderer.resize(width, height);
        registerGameTypes();
        WorldSettings s;
        s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
        world = std::make_unique<World>(s);
        world->store().setInt("Mode", 0);
        world->store().setInt("Level", level);
        if (!world->scenes().loadScene("AircraftPropeller4Axis")) {
            state.SkipWithError("the gameplay scene did not load");
            return false;
        }
        pilot = std::make_unique<Autopilot>(*world, Autopilot::Goal::FlyTheRoute);
        world->setPlatformEvents([this] { pilot->step(); });
        // Into steady flight, drawing as a game would so every buffer has its size.
        for (int i = 0; i < 60 * 6; ++i) {
            world->frame(1.0f / 60);
            renderer.draw(*world);
        }
        glFinish();
        return true;
    }
};

void BM_RenderSubmission(benchmark::State& state) {
    Flight f;
    if (!f.start(state, static_cast<int>(state.range(0)), 1280, 720)) return;
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.world->frame(1.0f / 60);
        glFinish();  // the rasteriser's work of the last frame is not the submission's
        const long long before = heapAllocations();
        state.ResumeTiming();
        f.renderer.draw(*f.world);
        state.PauseTiming();
        allocations += heapAllocations() - before;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max(frames, 1LL));
    state.counters["draw_calls"] = f.renderer.lastFrame().drawCalls;
    state.counters["triangles"] = f.renderer.lastFrame().triangles;
}
BENCHMARK(BM_RenderSubmission)->Arg(0)->Arg(8)->Arg(15)->Unit(benchmark::kMicrosecond);

// The renderer's own share of the submission: everything draw does but the GL calls.
void BM_RenderPrepare(benchmark::State& state) {
    Flight f;
    if (!f.start(state, static_cast<int>(state.range(0)), 1280, 720)) return;
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.world->frame(1.0f / 60);
        const long long before = heapAllocations();
        state.ResumeTiming();
        f.renderer.prepare(*f.world);
        state.PauseTiming();
        allocations += heapAllocations() - before;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max(frames, 1LL));
}
BENCHMARK(BM_RenderPrepare)->Arg(0)->Arg(8)->Arg(15)->Unit(benchmark::kMicrosecond);

void BM_SoftwareFrame(benchmark::State& state) {
    Flight f;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    if (!f.start(state, 0, width, height)) return;
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        f.world->frame(1.0f / 60);
        f.renderer.draw(*f.world);
        glFinish();
    }
    state.counters["draw_calls"] = f.renderer.lastFrame().drawCalls;
}
BENCHMARK(BM_SoftwareFrame)->Args({1280, 720})->Args({640, 360})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sky
