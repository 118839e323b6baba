// The flight model on a real plane in a real world: levelling of released controls, throttle,
// drag, thrust and lift, control torques and their directions, the altitude probe, the wheels'
// set-up, the level director's engine power, and a Move that allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/alloc_counter.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "support/test_world.h"

namespace sky {
namespace {

constexpr float kStep = Time::kFixedDeltaTime;

// Flies the plane from inside the physics step, as the plane's input component does.
class Pilot : public Component {
public:
    float roll = 0.0f, pitch = 0.0f, yaw = 0.0f, throttle = 0.0f;
    bool airBrakes = false;
    // What Move handed to the body, before the physics step integrates it.
    Vec3 velocityAfterMove{0.0f};
    long long allocations = 0;

protected:
    void onFixedUpdate() override {
        auto* model = getComponent<AeroplaneController>();
        const long long before = heapAllocations();
        model->Move(roll, pitch, yaw, throttle, airBrakes);
        allocations += heapAllocations() - before;
        velocityAfterMove = getComponent<RigidBody>()->velocity();
    }
};

// Right wing down by `bank`, then nose down by `noseDown` about the world's x axis (radians).
Quat attitude(float bank, float noseDown) {
    return glm::angleAxis(noseDown, kRight) * glm::angleAxis(-bank, kForward);
}

// A plane as the scenes build one: a body, its trigger volume, the model and a pilot. Gravity
// is off so that every change of velocity comes from the model.
struct Flight {
    test::TestWorld w;
    GameObject& plane = w->createObject("Plane");
    RigidBody& body = plane.addComponent<RigidBody>();
    AeroplaneController& model;
    Pilot& pilot;

    Flight() : model(addModel()), pilot(plane.addComponent<Pilot>()) {}

    AeroplaneController& addModel() {
        plane.transform().setPosition({0.0f, 100.0f, 0.0f});
        body.mass = 1.0f;
        body.drag = 0.1f;
        body.angularDrag = 0.05f;
        body.useGravity = false;
        body.inertia = {15.0f, 18.0f, 12.0f};  // as the flight test plane's
        auto& box = plane.addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {10.0f, 3.0f, 8.0f};
        return plane.addComponent<AeroplaneController>();
    }
    // One frame of one physics step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) w->frame(kStep);
    }
    // The force Move applied in the latest step, from the change of velocity it caused.
    // Needs mass 1, no drag and no gravity.
    Vec3 lastForce() const { return (body.velocity() - pilot.velocityAfterMove) / kStep; }
};

TEST(FlightModel, ReleasedControlsLevelThePlaneAndGivenOnesAreClamped) {
    struct Case {
        std::string name;
        float bank, noseDown;  // attitude
        float roll, pitch;     // given inputs
        float rollAngle, pitchAngle, rollInput, pitchInput;
    };
    // The turn pitch of a 0.5 rad bank: sin(0.5)^2 * 0.5.
    const float turnPitch = 0.1149244f;
    const std::vector<Case> cases = {
        {"banked, nose level", 0.5f, 0.0f, 0, 0, 0.5f, 0.0f, -0.1f, -turnPitch},
        // A banked plane's nose reads closer to the horizon than the tilt about world x.
        {"banked, nose down", 0.5f, 0.2f, 0, 0, 0.5f, 0.1760531f, -0.1f, -0.1760531f * 0.2f - turnPitch},
        {"left wing down", -0.5f, 0.0f, 0, 0, -0.5f, 0.0f, 0.1f, -turnPitch},
        {"wings level, nose up", 0.0f, -0.3f, 0, 0, 0.0f, -0.3f, 0.0f, 0.06f},
        {"given inputs stay", 0.5f, 0.2f, 0.4f, -0.3f, 0.5f, 0.1760531f, 0.4f, -0.3f},
        {"given inputs are clamped", 0.5f, 0.2f, 2.5f, -3.0f, 0.5f, 0.1760531f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f;
        f.body.setRotation(attitude(c.bank, c.noseDown));
        f.pilot.roll = c.roll;
        f.pilot.pitch = c.pitch;
        f.pilot.yaw = 7.0f;
        f.pilot.throttle = -4.0f;
        f.steps(1);
        EXPECT_NEAR(f.model.RollAngle, c.rollAngle, 1e-5f);
        EXPECT_NEAR(f.model.PitchAngle, c.pitchAngle, 1e-5f);
        EXPECT_NEAR(f.model.RollInput, c.rollInput, 1e-5f);
        EXPECT_NEAR(f.model.PitchInput, c.pitchInput, 1e-5f);
        EXPECT_EQ(f.model.YawInput, 1.0f);
        EXPECT_EQ(f.model.ThrottleInput, -1.0f);
    }
}

TEST(FlightModel, ThrottleMovesAtThreeTenthsPerSecondBetweenZeroAndOne) {
    struct Case {
        float start, input;
        int steps;
        float throttle;
    };
    const std::vector<Case> cases = {
        {0.0f, 1.0f, 1, 0.006f},   {0.0f, 1.0f, 100, 0.6f}, {0.0f, 1.0f, 165, 0.99f},
        {0.0f, 1.0f, 167, 1.0f},   // full after 3.34 s
        {0.0f, 1.0f, 400, 1.0f},   {0.2f, 0.5f, 10, 0.23f}, {0.5f, -1.0f, 50, 0.2f},
        {0.5f, -1.0f, 200, 0.0f},  {0.7f, 0.0f, 50, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " with input " << c.input << " for " << c.steps
                                        << " steps");
        Flight f;
        f.model.Throttle = c.start;
        f.pilot.throttle = c.input;
        f.steps(c.steps);
        EXPECT_NEAR(f.model.Throttle, c.throttle, 1e-4f);
        EXPECT_GE(f.model.Throttle, 0.0f);
        EXPECT_LE(f.model.Throttle, 1.0f);
        EXPECT_FLOAT_EQ(f.model.EnginePower, f.model.Throttle * 40.0f);
    }
}

TEST(FlightModel, ImmobilisedThrottleWindsDownWhateverTheInputUntilReset) {
    for (float input : {1.0f, 0.5f, 0.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "input " << input);
        Flight f;
        f.model.Throttle = 0.9f;
        f.model.Immobilize();
        f.pilot.throttle = input;
        f.steps(50);
        EXPECT_NEAR(f.model.Throttle, 0.75f, 1e-4f);  // 0.15 per second
        EXPECT_EQ(f.model.ThrottleInput, -0.5f);
        f.steps(300);
        EXPECT_EQ(f.model.Throttle, 0.0f);
        EXPECT_EQ(f.model.EnginePower, 0.0f);

        f.model.Reset();
        f.steps(10);
        EXPECT_NEAR(f.model.Throttle, std::max(0.0f, input) * 0.06f, 1e-5f);
    }
}

TEST(FlightModel, DragGrowsWithSpeedAndTriplesWithAirBrakes) {
    struct Case {
        std::string name;
        Vec3 velocity;
        bool airBrakes;
        float drag, angularDrag;  // the body's, as Move leaves them
    };
    const std::vector<Case> cases = {
        {"50 ahead, brakes on", {0, 0, 50}, true, 0.45f, 2.5f},
        {"50 ahead", {0, 0, 50}, false, 0.15f, 2.5f},
        // Drag follows the whole speed, angular drag only the forward part.
        {"50 half sideways", {30, 0, 40}, false, 0.15f, 2.0f},
        {"standing, brakes on", {0, 0, 0}, true, 0.3f, 0.0f},
        {"50 backwards", {0, 0, -50}, false, 0.15f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f;
        f.body.setVelocity(c.velocity);
        f.pilot.airBrakes = c.airBrakes;
        f.steps(1);
        EXPECT_EQ(f.model.AirBrakes, c.airBrakes);
        EXPECT_NEAR(f.body.getDrag(), c.drag, 1e-5f);
        EXPECT_NEAR(f.body.getAngularDrag(), c.angularDrag, 1e-5f);
        EXPECT_NEAR(f.model.originalDrag(), 0.1f, 1e-7f);
    }
}

TEST(FlightModel, MoveBeforeTheFirstFrameStillKeepsTheDragFoundAtCreation) {
    Flight f;
    f.body.setVelocity({0, 0, 50});
    f.model.Move(0, 0, 0, 0, true);  // before the model's start step: drag 0.45
    f.steps(1);                      // the start step, then a Move without brakes
    EXPECT_NEAR(f.model.originalDrag(), 0.1f, 1e-7f);
    EXPECT_NEAR(f.body.getDrag(), 0.15f, 1e-5f);
}

TEST(FlightModel, ThrustAndLiftFollowThrottleForwardSpeedAndAlignment) {
    struct Case {
        std::string name;
        Vec3 velocity;
        float bank = 0.0f;
        float throttle = 0.0f;
        float zeroLiftSpeed = 300.0f;
        Vec3 force;  // world space
    };
    const float lift100 = 13.333333f;  // 100^2 * 0.002 * (1 - 100/300)
    const float up30 = std::cos(30.0f * kDeg2Rad), side30 = std::sin(30.0f * kDeg2Rad);
    const std::vector<Case> cases = {
        {"standing, full throttle", {0, 0, 0}, 0, 1.0f, 300, {0, 0, 40}},
        {"100 ahead", {0, 0, 100}, 0, 0, 300, {0, lift100, 0}},
        {"100 ahead, full throttle", {0, 0, 100}, 0, 1.0f, 300, {0, lift100, 40}},
        {"150 ahead", {0, 0, 150}, 0, 0, 300, {0, 22.5f, 0}},
        // Sideslip: the aero factor (cos of the slip angle, squared) is 0.8.
        {"100 ahead, 50 sideways", {50, 0, 100}, 0, 0, 300, {0, lift100 * 0.8f, 0}},
        // Lift stands on the wings: a right bank leans it to the right.
        {"100 ahead, banked 30 degrees", {0, 0, 100}, 30 * kDeg2Rad, 0, 300,
         {lift100 * side30, lift100 * up30, 0}},
        {"at the zero-lift speed", {0, 0, 300}, 0, 0, 300, {0, 0, 0}},
        {"beyond the zero-lift speed", {0, 0, 420}, 0, 0, 300, {0, 0, 0}},
        {"zero-lift speed 0", {0, 0, 100}, 0, 0, 0, {0, 0, 0}},
        {"50 backwards", {0, 0, -50}, 0, 0, 300, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f;
        f.body.drag = 0.0f;
        f.model.m_DragIncreaseFactor = 0.0f;
        f.model.m_ZeroLiftSpeed = c.zeroLiftSpeed;
        f.model.Throttle = c.throttle;
        f.body.setRotation(attitude(c.bank, 0.0f));
        f.body.setVelocity(c.velocity);
        f.steps(1);
        const Vec3 force = f.lastForce();
        EXPECT_NEAR(force.x, c.force.x, 2e-3f);
        EXPECT_NEAR(force.y, c.force.y, 2e-3f);
        EXPECT_NEAR(force.z, c.force.z, 2e-3f);
    }
}

TEST(FlightModel, SideslipBendsTheVelocityTowardsTheNoseAndTheNoseTowardsTheVelocity) {
    Flight f;
    f.body.setVelocity({20, 0, 50});
    f.steps(1);
    // Aero factor 50^2 / (50^2 + 20^2); the velocity moves by 50 * factor * 0.02 * 0.02 of the
    // way to the nose, the nose by 0.02 * 0.02 of the way to the new velocity.
    const float factor = 2500.0f / 2900.0f;
    const float sideways = 20.0f * (1.0f - 50.0f * factor * 0.0004f);
    EXPECT_NEAR(f.model.aeroFactor(), factor, 1e-5f);
    EXPECT_NEAR(f.pilot.velocityAfterMove.x, sideways, 1e-4f);
    EXPECT_NEAR(f.pilot.velocityAfterMove.z, 50.0f, 1e-4f);
    EXPECT_NEAR(f.plane.transform().forward().x, 0.0004f * std::atan2(sideways, 50.0f), 1e-6f);
}

TEST(FlightModel, FlyingBackwardsGetsNoControlTorqueAndNoAngularDrag) {
    Flight f;
    f.body.setVelocity({0, 0, -50});
    f.pilot.roll = f.pilot.pitch = f.pilot.yaw = 1.0f;
    f.steps(5);
    EXPECT_EQ(f.model.ForwardSpeed, 0.0f);
    EXPECT_EQ(f.body.getAngularDrag(), 0.0f);
    EXPECT_EQ(f.body.angularVelocity(), Vec3(0.0f));
    EXPECT_NEAR(f.body.velocity().y, 0.0f, 1e-6f);  // and no lift
}

TEST(FlightModel, ControlInputsTurnThePlaneTheirWay) {
    struct Case {
        std::string name;
        float roll, pitch, yaw;
        Vec3 localSpin;  // the axis, in the plane's frame, the angular velocity must point along
        // Signs the plane's attitude must show afterwards; 0: not looked at.
        int rollAngle, pitchAngle, heading;
        float bank = 0.0f;  // at the start, radians
    };
    const std::vector<Case> cases = {
        {"roll right", 1, 0, 0, -kForward, +1, 0, 0},
        {"roll left", -1, 0, 0, kForward, -1, 0, 0},
        {"pitch down", 0, 1, 0, kRight, 0, +1, 0},
        {"pitch up", 0, -1, 0, -kRight, 0, -1, 0},
        {"yaw right", 0, 0, 1, kUp, 0, 0, +1},
        {"yaw left", 0, 0, -1, -kUp, 0, 0, -1},
        // Released controls in a right bank: the banked turn outweighs the levelling.
        {"banked right", 0, 0, 0, kUp, 0, 0, +1, 0.5f},
    };
    auto sign = [](float v) { return v > 1e-3f ? 1 : (v < -1e-3f ? -1 : 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f;
        f.body.setRotation(attitude(c.bank, 0.0f));
        f.body.setVelocity({0, 0, 50});
        f.pilot.roll = c.roll;
        f.pilot.pitch = c.pitch;
        f.pilot.yaw = c.yaw;
        f.steps(20);
        const Vec3 spin = f.plane.transform().inverseTransformDirection(f.body.angularVelocity());
        EXPECT_GT(glm::dot(spin, c.localSpin), 0.5f * glm::length(spin))
            << "spin " << spin.x << " " << spin.y << " " << spin.z;
        f.steps(1);  // let Move read the new attitude
        if (c.rollAngle) {
            EXPECT_EQ(sign(f.model.RollAngle), c.rollAngle);
        }
        if (c.pitchAngle) {
            EXPECT_EQ(sign(f.model.PitchAngle), c.pitchAngle);
        }
        if (c.heading) {
            EXPECT_EQ(sign(f.plane.transform().forward().x), c.heading);
        }
    }
}

TEST(FlightModel, MaxEnginePower1CopiesSpeedEngineWhateverIsAssigned) {
    struct Case {
        float speedEngine;
        std::optional<float> assigned;
        float maxEnginePower;
    };
    const std::vector<Case> cases = {
        {60.0f, 0.0f, 60.0f}, {60.0f, 999.0f, 60.0f}, {30.0f, -5.0f, 30.0f}, {60.0f, std::nullopt, 40.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SpeedEngine " << c.speedEngine);
        Flight f;
        f.model.SpeedEngine = c.speedEngine;
        if (c.assigned) f.model.MaxEnginePower1(*c.assigned);
        EXPECT_EQ(f.model.MaxEnginePower(), c.maxEnginePower);
        f.model.Throttle = 0.5f;
        f.steps(1);
        EXPECT_FLOAT_EQ(f.model.EnginePower, 0.5f * c.maxEnginePower);
    }
}

TEST(FlightModel, AltitudeIsTheHeightAboveTheGroundBelowOrTheWorldHeight) {
    // Ground: the slope y = 20 + 0.2 x + 0.1 z over x and z from -50 to 50.
    auto groundHeight = [](float x, float z) { return 20.0f + 0.2f * x + 0.1f * z; };
    struct Case {
        std::string name;
        bool ground;
        Vec3 position;
        float altitude;
    };
    const std::vector<Case> cases = {
        {"over the slope", true, {13, 80, 7}, 80.0f - groundHeight(13, 7)},
        {"over the low corner", true, {-40, 60, -45}, 60.0f - groundHeight(-40, -45)},
        // The probe starts 10 below the plane: closer than that, it starts under the ground.
        {"6 above the ground", true, {0, 26, 0}, 26.0f},
        {"beyond the ground's edge", true, {200, 80, 0}, 80.0f},
        {"no ground", false, {13, 123.5f, 7}, 123.5f},
        {"no ground, below zero", false, {0, -12, 0}, -12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f;
        if (c.ground) {
            GameObject& ground = f.w->createObject("Ground");
            ground.transform().setPosition({-50, 0, -50});
            auto& field = ground.addComponent<HeightFieldCollider>();
            field.samplesX = field.samplesZ = 11;
            field.spacing = 10.0f;
            for (int z = 0; z < 11; ++z)
                for (int x = 0; x < 11; ++x)
                    field.heights.push_back(groundHeight(10.0f * x - 50, 10.0f * z - 50));
        }
        f.plane.transform().setPosition(c.position);
        f.steps(2);  // the first step hands the ground's heights to the physics world
        EXPECT_NEAR(f.model.Altitude, c.altitude, 1e-3f);
    }
}

TEST(FlightModel, WheelsUnderTheDirectChildrenGetTheirMotorTorqueAtStart) {
    Flight f;
    auto wheelOn = [&](const std::string& name, Transform* parent) -> WheelCollider& {
        return f.w->createObject(name, parent).addComponent<WheelCollider>();
    };
    WheelCollider& onPlane = f.plane.addComponent<WheelCollider>();
    WheelCollider& front = wheelOn("WheelFront", &f.plane.transform());
    GameObject& gear = f.w->createObject("Gear", &f.plane.transform());
    WheelCollider& left = wheelOn("WheelLeft", &gear.transform());
    WheelCollider& right = wheelOn("WheelRight", &gear.transform());
    WheelCollider& deep = wheelOn("Hub", &right.transform());
    WheelCollider& elsewhere = wheelOn("Trolley", nullptr);
    f.steps(1);
    for (WheelCollider* w : {&front, &left, &right, &deep})
        EXPECT_FLOAT_EQ(w->motorTorque, 0.18f) << w->gameObject().name();
    EXPECT_EQ(onPlane.motorTorque, 0.0f);
    EXPECT_EQ(elsewhere.motorTorque, 0.0f);
}

TEST(FlightModel, MoveAllocatesNothingInFlightOverTheTestGround) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene("flight_test"));
    GameObject* plane = w->find("Plane");
    ASSERT_TRUE(plane);
    plane->getComponent<AeroplaneUserControl4Axis>()->setEnabled(false);
    Pilot& pilot = plane->addComponent<Pilot>();
    auto fly = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            // Gentle, and every third step released, so that the plane stays aloft.
            pilot.roll = i % 3 == 0 ? 0.0f : 0.2f * std::sin(0.05f * i);
            pilot.pitch = i % 3 == 0 ? 0.0f : -0.1f + 0.1f * std::cos(0.07f * i);
            pilot.yaw = 0.2f * std::sin(0.11f * i);
            pilot.throttle = i % 40 < 20 ? 1.0f : -1.0f;
            pilot.airBrakes = i % 50 < 10;
            w->frame(kStep);
        }
    };
    fly(20);
    pilot.allocations = 0;
    fly(300);
    EXPECT_EQ(pilot.allocations, 0);
    auto* model = plane->getComponent<AeroplaneController>();
    EXPECT_GT(model->Altitude, 0.0f);
    EXPECT_LT(model->Altitude, plane->transform().position().y);  // the probe saw the ground
}

}  // namespace
}  // namespace sky
