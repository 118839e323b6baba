// The physics world in the shape of a flight: one aircraft over a 4 km terrain among 300
// trigger volumes (rings, gates, pick-ups).
#include "engine/alloc_counter.h"
#include "engine/physics/physics_world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace sky::physics {
namespace {

constexpr int kSamples = 129;
constexpr float kSpacing = 4000.0f / (kSamples - 1);
const glm::vec3 kFieldOrigin{-2000.0f, 0.0f, -2000.0f};
const glm::vec3 kStart{0.0f, 100.0f, -1900.0f};

// Rolling hills 10..110 m high; the aircraft at 100 m skims the highest of them.
float hill(float x, float z) {
    return 60.0f + 40.0f * std::sin(x * 0.004f) * std::cos(z * 0.003f) + 10.0f * std::sin(x * 0.011f + z * 0.007f);
}

struct FlightScene {
    PhysicsWorld world;
    BodyId aircraft = kNone;

    FlightScene() {
        world.reserve(4, 320);
        HeightFieldShape field{kSamples, kSamples, kSpacing, kSpacing, {}};
        for (int z = 0; z < kSamples; ++z) {
            for (int x = 0; x < kSamples; ++x) field.heights.push_back(hill(kFieldOrigin.x + x * kSpacing, kFieldOrigin.z + z * kSpacing));
        }
        world.createCollider({field}, kNone, {kFieldOrigin});

        std::mt19937 rng(42);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (int i = 0; i < 300; ++i) {
            // Every fourth volume sits near the flight line x = 0; the rest anywhere.
            bool nearPath = i % 4 == 0;
            glm::vec3 p{nearPath ? uniform(-60, 60) : uniform(-2000, 2000), uniform(60, 140), uniform(-2000, 2000)};
            BoxShape box{{uniform(10, 40), uniform(10, 30), uniform(2, 10)}};
            world.createCollider({box, {}, true}, kNone, {p, glm::angleAxis(uniform(-0.5f, 0.5f), glm::vec3(0, 1, 0))});
        }

        BodySettings s;
        s.mass = 1200.0f;
        s.useGravity = false;
        aircraft = world.createBody(s, {kStart});
        // The aircraft's hull is a trigger too, so that it also tests against the terrain.
        world.createCollider({BoxShape{{5.0f, 1.5f, 4.0f}}, {}, true}, aircraft, {});
        world.setVelocity(aircraft, {0.0f, 0.0f, 30.0f});
    }
};

void BM_PhysicsStep300Triggers(benchmark::State& state) {
    FlightScene scene;
    size_t enters = 0;
    long long allocations = 0;  // counted around the step alone, not the benchmark's own work
    for (auto _ : state) {
        long long before = heapAllocations();
        scene.world.step(0.02f);
        allocations += heapAllocations() - before;
        enters += scene.world.triggerEnters().size();
        // Back to the start after the 3.8 km crossing: once per ~6300 steps, a few ns each.
        if (scene.world.bodyPose(scene.aircraft).position.z > 1900.0f) scene.world.setBodyPosition(scene.aircraft, kStart);
    }
    double steps = static_cast<double>(state.iterations());
    state.counters["enters/step"] = static_cast<double>(enters) / steps;
    state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
}
BENCHMARK(BM_PhysicsStep300Triggers);

// Points spread over the terrain, so the ray does not hit one cached cell every time.
std::vector<glm::vec3> probePoints(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-1990.0f, 1990.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i < count; ++i) points.push_back({across(rng), 400.0f, across(rng)});
    return points;
}

void BM_RaycastDownHeightField(benchmark::State& state) {
    FlightScene scene;
    std::vector<glm::vec3> points = probePoints(1024);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto hit = scene.world.raycast(points[i++ & 1023], {0.0f, -1.0f, 0.0f});
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastDownHeightField);

// A look-ahead ray from the aircraft: 1 km forward and slightly down, walking the grid.
void BM_RaycastAheadHeightField(benchmark::State& state) {
    FlightScene scene;
    std::vector<glm::vec3> points = probePoints(1024);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        glm::vec3 p = points[i++ & 1023];
        auto hit = scene.world.raycast({p.x, 150.0f, p.z}, {0.0f, -0.15f, 1.0f}, 1000.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastAheadHeightField);

}  // namespace
}  // namespace sky::physics
