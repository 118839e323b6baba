// One mix call: a 1024-frame stereo block (about 21 ms at 48 kHz, the OpenAL back end's
// buffer) of a mode-1 level in flight — the engine drone and whatever else plays — and of
// a busy made-up world of 32 looped sources, half of them placed, and (for the first 8 s of
// blocks) a full pool of one-shots; with its heap allocations per call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/autopilot.h"
#include "engine/alloc_counter.h"
#include "engine/audio/audio_scene.h"
#include "engine/audio/mixer.h"
#include "engine/audio_source.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/game_types.h"

namespace sky {
namespace {

constexpr int kBlock = 1024;

void mixLoop(benchmark::State& state, World& world) {
    audio::Mixer mixer(48000);
    std::vector<float> out(2 * kBlock);
    mixer.mix(world, out.data(), kBlock);  // clips made and found by name
    long long calls = 0;
    const long long before = heapAllocations();
    for (auto _ : state) {
        mixer.mix(world, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        ++calls;
    }
    state.counters["allocs_per_mix"] =
        calls ? static_cast<double>(heapAllocations() - before) / static_cast<double>(calls) : 0.0;
    state.counters["live_sources"] = static_cast<double>(world.audio().sources().size());
}

void BM_MixGameplayLevel(benchmark::State& state) {
    registerGameTypes();
    WorldSettings s;
    s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
    auto world = std::make_unique<World>(s);
    world->store().setInt("Mode", 0);
    world->store().setInt("Level", 0);
    if (!world->scenes().loadScene("AircraftPropeller4Axis")) {
        state.SkipWithError("the gameplay scene did not load");
        return;
    }
    Autopilot pilot(*world, Autopilot::Goal::FlyTheRoute);
    world->setPlatformEvents([&] { pilot.step(); });
    for (int i = 0; i < 60 * 6; ++i) world->frame(1.0f / 60);
    mixLoop(state, *world);
}
BENCHMARK(BM_MixGameplayLevel)->Unit(benchmark::kMicrosecond);

void BM_MixBusyWorld(benchmark::State& state) {
    registerGameTypes();
    World world;
    world.createObject("Ear").addComponent<AudioListener>();
    const char* clips[] = {"engine", "music", "explosion", "win"};
    for (int i = 0; i < 32; ++i) {
        GameObject& o = world.createObject("Source");
        o.transform().setPosition(Vec3(float(i * 7 % 40) - 20.0f, 0.0f, float(i * 3)));
        o.setActive(false);
        auto& a = o.addComponent<AudioSource>();
        a.clip = clips[i % 4];
        a.loop = true;
        a.spatialBlend = i % 2 ? 1.0f : 0.0f;
        a.pitch = 0.6f + 0.03f * float(i);
        o.setActive(true);
    }
    for (int i = 0; i < audio::AudioScene::kOneShotVoices; ++i)
        AudioSource::PlayClipAtPoint(world, "music", Vec3(float(i), 0.0f, 5.0f), 0.2f);  // the first 8 s of blocks
    mixLoop(state, world);
}
BENCHMARK(BM_MixBusyWorld)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sky
