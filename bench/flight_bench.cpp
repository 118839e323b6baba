// The flight model over the flight test ground: one Move with its altitude ray cast, and one
// headless frame of the whole scene in flight. Both count their heap allocations.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "engine/alloc_counter.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/game_types.h"
#include "game/gameplay/aeroplane_controller.h"

namespace sky {
namespace {

const Vec3 kStart{0.0f, 150.0f, -600.0f};  // where the scene puts the plane
const Vec3 kStartVelocity{0.0f, 0.0f, 60.0f};

struct FlightScene {
    std::unique_ptr<World> world;
    GameObject* plane = nullptr;
    AeroplaneController* model = nullptr;
    RigidBody* body = nullptr;

    FlightScene() {
        registerGameTypes();
        WorldSettings s;
        s.contentDir = std::filesystem::path(SKY_SOURCE_DIR) / "content";
        world = std::make_unique<World>(s);
        if (!world->scenes().loadScene("flight_test")) return;
        plane = world->find("Plane");
        model = plane ? plane->getComponent<AeroplaneController>() : nullptr;
        body = plane ? plane->getComponent<RigidBody>() : nullptr;
    }
    bool ready() const { return model && body; }
    void backToStart(const Vec3& position) {
        body->setPosition(position);
        body->setRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
        body->setVelocity(kStartVelocity);
        body->setAngularVelocity(Vec3(0.0f));
    }
};

struct Inputs {
    float roll, pitch, yaw, throttle;
    bool airBrakes;
};

// Released and held controls mixed, so both the levelling and the given inputs run.
constexpr std::array<Inputs, 8> kInputs{{
    {0.0f, 0.0f, 0.0f, 1.0f, false},
    {0.3f, -0.2f, 0.1f, 1.0f, false},
    {-0.5f, 0.0f, -0.2f, 0.5f, false},
    {0.0f, 0.4f, 0.0f, 0.0f, true},
    {1.0f, -1.0f, 1.0f, -1.0f, false},
    {0.0f, 0.0f, 0.3f, 0.2f, true},
    {-1.0f, 0.6f, -1.0f, 1.0f, false},
    {0.2f, 0.0f, 0.0f, -0.5f, false},
}};

void BM_Move(benchmark::State& state) {
    FlightScene scene;
    if (!scene.ready()) {
        state.SkipWithError("flight_test did not load");
        return;
    }
    World& world = *scene.world;
    world.frame(1.0f / 60.0f);  // start steps
    // Move reads the step time; within a physics step it is the fixed step.
    world.time().deltaTime = Time::kFixedDeltaTime;

    // Spots over the ground for the probe, so that it does not read one cell all the time.
    std::array<Vec3, 16> spots;
    for (size_t i = 0; i < spots.size(); ++i) {
        float a = 0.7f * static_cast<float>(i);
        spots[i] = {900.0f * std::sin(a), kStart.y + 40.0f * std::cos(3.0f * a), 700.0f * std::cos(a)};
    }

    size_t n = 0;
    const long long allocations = heapAllocations();
    for (auto _ : state) {
        const Inputs& in = kInputs[n & 7];
        scene.model->Move(in.roll, in.pitch, in.yaw, in.throttle, in.airBrakes);
        // No physics step runs here; now and then the plane moves to the next spot, level
        // and at its starting speed, so that the inputs act on a sane flight.
        if ((++n & 255) == 0) scene.backToStart(spots[(n >> 8) % spots.size()]);
    }
    benchmark::DoNotOptimize(scene.model->Altitude);
    const double moves = static_cast<double>(state.iterations());
    state.counters["allocs_per_move"] = static_cast<double>(heapAllocations() - allocations) / moves;
}
BENCHMARK(BM_Move);

void BM_HeadlessFrame(benchmark::State& state) {
    FlightScene scene;
    if (!scene.ready()) {
        state.SkipWithError("flight_test did not load");
        return;
    }
    World& world = *scene.world;
    for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);  // into steady flight

    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        world.frame(1.0f / 60.0f);
        allocations += world.lastFrameAllocations();
        // Past the gates (about 25 s of flight) the plane starts over; the gates count again.
        if ((++frames % 600) == 0 && scene.plane->transform().position().z > 900.0f)
            scene.backToStart(kStart);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_HeadlessFrame);

}  // namespace
}  // namespace sky
