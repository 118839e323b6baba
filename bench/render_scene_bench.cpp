// The renderer on its bench scene (tools/make_bench_scene.py: a 257 x 257 height-map island
// of 131 072 triangles, 40 rings, 20 towers, the sea, one plane flying a fixed loop with the
// camera behind it, and a flight HUD), rasterised by Mesa's software driver.
//
// BM_BenchSceneFrame: whole frames (the world's step, the renderer's submission and the
// rasteriser's work) at 1280 x 720 and 640 x 360, with the CPU time of every thread of the
// process per frame, the draw calls and the heap allocations per frame. The third argument
// is how many frames the driver may hold: 2 is the program's own pacing (the time per frame
// is what the game runs at), 1 a finish after each frame (the time per frame is its
// latency, recording and rasterising one after the other). BM_RenderRunPeakMemory: the program's own `--render` run over the same scene. The
// scene is written into a temporary folder the first time it is needed.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/alloc_counter.h"
#include "engine/render/frame_pacer.h"
#include "engine/render/renderer.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/game_types.h"
#include "support/gl_context.h"

namespace sky {
namespace {

// The generated content folder, made once per process and removed at exit.
struct BenchContent {
    std::filesystem::path dir;
    std::string error;
    BenchContent() {
        dir = std::filesystem::temp_directory_path() / ("skyward-bench-scene-" + std::to_string(::getpid()));
        const std::string command = "python3 '" + std::string(SKY_SOURCE_DIR) + "/tools/make_bench_scene.py' '" +
                                    dir.string() + "'";
        if (std::system(command.c_str()) != 0) error = "tools/make_bench_scene.py failed";
    }
    ~BenchContent() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const BenchContent& benchContent() {
    static BenchContent content;
    return content;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct BenchFlight {
    std::unique_ptr<World> world;
    render::Renderer renderer;

    bool start(benchmark::State& state, int width, int height) {
        const BenchContent& content = benchContent();
        if (!content.error.empty()) {
            state.SkipWithError(content.error.c_str());
            return false;
        }
        std::string error;
        if (!test::sharedGl(width, height, error) || !renderer.init(SKY_FONT_FILE, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        renderer.resize(width, height);
        registerGameTypes();
        WorldSettings s;
        s.contentDir = content.dir;
        world = std::make_unique<World>(s);
        if (!world->scenes().loadScene("bench_flight")) {
            state.SkipWithError("the bench scene did not load");
            return false;
        }
        // A few seconds along the loop, drawn as the game would, so every buffer has its size.
        for (int i = 0; i < 60 * 3; ++i) {
            world->frame(1.0f / 60);
            renderer.draw(*world);
        }
        glFinish();
        return true;
    }
};

void BM_BenchSceneFrame(benchmark::State& state) {
    BenchFlight f;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool paced = state.range(2) == 2;
    if (!f.start(state, width, height)) return;
    render::FramePacer pacer;
    long long allocations = 0, frames = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        f.world->frame(1.0f / 60);
        const long long before = heapAllocations();
        f.renderer.draw(*f.world);
        allocations += heapAllocations() - before;
        if (paced)
            pacer.frameSent();
        else
            glFinish();
        ++frames;
    }
    pacer.drain();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double n = static_cast<double>(std::max(frames, 1LL));
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / n;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["draw_calls"] = f.renderer.lastFrame().drawCalls;
    state.counters["triangles"] = f.renderer.lastFrame().triangles;
}
// A fixed number of frames, so that every run flies the same stretch of the loop.
BENCHMARK(BM_BenchSceneFrame)
    ->ArgNames({"width", "height", "in_flight"})
    ->Args({1280, 720, 2})
    ->Args({1280, 720, 1})
    ->Args({640, 360, 2})
    ->Args({640, 360, 1})
    ->Iterations(240)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak memory of a headless `--render 1280x720` run of the program over 10 s of the bench
// scene (its largest resident size, in MB, as GNU time reports it). Without a wait for each frame the
// driver queues frames and this climbs by the gigabyte.
void BM_RenderRunPeakMemory(benchmark::State& state) {
    const BenchContent& content = benchContent();
    if (!content.error.empty()) {
        state.SkipWithError(content.error.c_str());
        return;
    }
    // GNU time reports the program's own peak (a fork of this process would count the
    // bench's memory too).
    const std::filesystem::path report = content.dir / "peak.txt";
    const std::string command = "/usr/bin/time -f %M -o '" + report.string() + "' '" + std::string(SKY_BINARY) +
                                "' --headless --content '" + content.dir.string() +
                                "' --render 1280x720 --seconds 10 >/dev/null 2>&1";
    double peakKb = 0.0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the --render run failed (or /usr/bin/time is missing)");
            return;
        }
        std::ifstream in(report);
        in >> peakKb;
    }
    state.counters["peak_rss_mb"] = peakKb / 1024.0;
}
BENCHMARK(BM_RenderRunPeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace sky
