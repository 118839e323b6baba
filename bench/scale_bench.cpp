// What a frame costs as a scene grows: the flight test scene with 40 to 30 000 trigger gates
// (half of the added ones live around the terrain, half in level layouts that are switched
// off), one 0.02 s frame holding one physics step; and the start-up of the gameplay scene
// up to its first frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/game_types.h"
#include "game/gameplay/flight_test_rig.h"

namespace sky {
namespace {

constexpr int kShippedGates = 40;
constexpr int kLayoutSize = 40;

// Gates in layouts of 40 beside the shipped ones; every other layout is switched off.
void addGates(World& world, int count) {
    std::mt19937 rng(42);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    GameObject* layout = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % kLayoutSize == 0) {
            layout = &world.createObject("Layout" + std::to_string(i / kLayoutSize));
            layout->setActive((i / kLayoutSize) % 2 == 0);
        }
        GameObject& gate = world.createObject("Gate", &layout->transform());
        gate.setTag("Checkpoint");
        // Off the flight line x = 0, anywhere over the 4 km ground.
        float x = uniform(150.0f, 2000.0f) * (uniform(0.0f, 1.0f) < 0.5f ? -1.0f : 1.0f);
        gate.transform().setPosition(Vec3(x, uniform(100.0f, 400.0f), uniform(-2000.0f, 2000.0f)));
        gate.transform().setEulerAngles(Vec3(0.0f, uniform(-30.0f, 30.0f), 0.0f));
        auto& box = gate.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(80.0f, 80.0f, 6.0f);
        gate.addComponent<TriggerCounter>();
    }
}

void BM_FlightStep(benchmark::State& state) {
    registerGameTypes();
    WorldSettings s;
    s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
    auto world = std::make_unique<World>(s);
    if (!world->scenes().loadScene("flight_test")) {
        state.SkipWithError("flight_test did not load");
        return;
    }
    addGates(*world, static_cast<int>(state.range(0)) - kShippedGates);
    GameObject* plane = world->find("Plane");
    RigidBody* body = plane ? plane->getComponent<RigidBody>() : nullptr;
    if (!body) {
        state.SkipWithError("no plane");
        return;
    }
    for (int i = 0; i < 50; ++i) world->frame(0.02f);  // into steady flight
    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        world->frame(0.02f);
        allocations += world->lastFrameAllocations();
        // Past the gates the plane starts over, level and at its starting speed.
        if ((++frames % 500) == 0 && plane->transform().position().z > 900.0f) {
            body->setPosition(Vec3(0.0f, 150.0f, -600.0f));
            body->setRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
            body->setVelocity(Vec3(0.0f, 0.0f, 60.0f));
            body->setAngularVelocity(Vec3(0.0f));
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_FlightStep)->Arg(40)->Arg(300)->Arg(3000)->Arg(30000);

// A fresh world, the gameplay scene of a mode-1 level read, built and set up, and its first
// frame; the old world's tear-down is not counted.
void BM_StartUpToFirstGameplayFrame(benchmark::State& state) {
    registerGameTypes();
    WorldSettings s;
    s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
    std::unique_ptr<World> world;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
        world = std::make_unique<World>(s);
        world->store().setInt("Mode", 0);
        world->store().setInt("Level", 3);
        if (!world->scenes().loadScene("AircraftPropeller4Axis")) {
            state.SkipWithError("the gameplay scene did not load");
            break;
        }
        world->frame(1.0f / 60);
    }
}
BENCHMARK(BM_StartUpToFirstGameplayFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sky
