/*
 * Checks that stepping a PhysicsWorld moves bodies by a fixed discrete rule: forces and gravity
 * change the velocity, drag divides it, and the new velocity then moves the pose. Expected numbers
 * are therefore sums over steps, not continuous formulas, so another kDt, step count or order
 * inside the step would shift them. The tests build their own worlds and share nothing but
 * constants and helpers. Later ones cover the edges of that rule: kinematic, disabled and
 * destroyed bodies, and bit-for-bit repeatability.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace sky::physics {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDt = 0.02f;
const glm::vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// With gravity and angular drag off, a body's motion comes from what the test applies. Mass and
// linear drag keep their defaults, so a test that depends on those must set them itself.
BodySettings floating() {
    BodySettings s;
    s.useGravity = false;
    s.angularDrag = 0.0f;
    return s;
}

void run(PhysicsWorld& world, int steps) {
    for (int i = 0; i < steps; ++i) world.step(kDt);
}

TEST(BodyMotionTest, FreeFallFollowsSemiImplicitEuler) {
    PhysicsWorld world;
    BodyId body = world.createBody({}, {{0.0f, 100.0f, 0.0f}});
    constexpr int kSteps = 50;  // 1 s
    run(world, kSteps);
    // v_n = n g dt; x_n = sum of v_k dt = g dt^2 n (n + 1) / 2. The exact parabola (95.095)
    // and explicit Euler (95.193) are both far outside the tolerance.
    float g = -9.81f;
    // The step sum is 50 * 51 / 2 = 1275, times dt^2 = 0.0004 gives 0.51, so the body ends near
    // 100 - 5.003 = 94.997.
    EXPECT_NEAR(world.bodyPose(body).position.y, 100.0f + g * kDt * kDt * kSteps * (kSteps + 1) / 2.0f, 1e-3f);
    EXPECT_NEAR(world.velocity(body).y, g, 1e-4f);
    EXPECT_EQ(world.bodyPose(body).position.x, 0.0f);
}

TEST(BodyMotionTest, GravityFollowsTheWorldSettingAndTheBodyFlag) {
    PhysicsWorld world;
    world.gravity = {0.0f, 0.0f, 2.0f};
    BodyId falling = world.createBody({}, {});
    BodySettings weightless;
    weightless.useGravity = false;
    BodyId floatingBody = world.createBody(weightless, {});
    // Half a second at 2 m/s^2 gives exactly 1 m/s from rest.
    world.step(0.5f);
    EXPECT_FLOAT_EQ(world.velocity(falling).z, 1.0f);
    EXPECT_EQ(world.velocity(floatingBody), glm::vec3(0.0f));
    // The flag counts from the next step on. The step spent weightless is not made up, so the
    // speed below is 1 and not 2.
    world.setUseGravity(floatingBody, true);
    EXPECT_TRUE(world.useGravity(floatingBody));
    world.step(0.5f);
    EXPECT_FLOAT_EQ(world.velocity(floatingBody).z, 1.0f);
}

TEST(BodyMotionTest, DragDampsByOneOverOnePlusDragDt) {
    PhysicsWorld world;
    BodySettings s = floating();
    s.drag = 0.5f;
    s.angularDrag = 2.0f;
    BodyId body = world.createBody(s, {});
    world.setVelocity(body, {10.0f, 0.0f, 0.0f});
    world.setAngularVelocity(body, {0.0f, 3.0f, 0.0f});
    constexpr int kSteps = 40;
    run(world, kSteps);
    // The references are computed in double so that pow adds no float error. Here r = 1 / 1.01, so
    // 40 steps leave 10 * 0.6717 = 6.717 m/s, and r / (1 - r) = 100 gives 0.2 * 100 * 0.3283 =
    // 6.567 m travelled. The position sum starts at r, not 1, because a step moves the body with
    // its already damped velocity.
    double r = 1.0 / (1.0 + 0.5 * kDt);
    double rAngular = 1.0 / (1.0 + 2.0 * kDt);
    EXPECT_NEAR(world.velocity(body).x, 10.0 * std::pow(r, kSteps), 1e-4);
    // x_n = dt v0 (r + r^2 + ... + r^n)
    EXPECT_NEAR(world.bodyPose(body).position.x, kDt * 10.0 * r * (1.0 - std::pow(r, kSteps)) / (1.0 - r), 1e-4);
    EXPECT_NEAR(world.angularVelocity(body).y, 3.0 * std::pow(rAngular, kSteps), 1e-4);
}

// Drag times dt is 20 here, so a step divides the velocity by 21. Damping by 1 - drag * dt would
// multiply it by -19 instead, flipping the sign and growing without limit. The settling speed also
// fixes the order: gravity has to be added before the division, or the fall would settle at 21 /
// 20 of the expected value.
TEST(BodyMotionTest, HugeDragStopsWithoutOvershoot) {
    PhysicsWorld world;
    BodySettings s;
    s.drag = 1000.0f;
    s.angularDrag = 1000.0f;
    BodyId body = world.createBody(s, {});
    world.setVelocity(body, {10.0f, 0.0f, 0.0f});
    world.setAngularVelocity(body, {0.0f, 5.0f, 0.0f});
    float previous = 10.0f;
    for (int i = 0; i < 200; ++i) {
        world.step(kDt);
        glm::vec3 v = world.velocity(body);
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        ASSERT_GE(v.x, 0.0f);
        ASSERT_LE(v.x, previous);
        previous = v.x;
        ASSERT_GE(world.angularVelocity(body).y, 0.0f);
    }
    // Falling, it settles at the speed where gravity and drag cancel: g dt / (drag dt).
    EXPECT_NEAR(world.velocity(body).y, -9.81f / 1000.0f, 1e-5f);
    // The factors 1/21 + 1/21^2 + ... sum to 1/20, so however long it runs the body coasts no
    // further than 0.2 / 20 = 0.01 m.
    EXPECT_LT(world.bodyPose(body).position.x, 10.0f * kDt / 20.0f + 1e-6f);
}

TEST(BodyMotionTest, ForcesAccumulateForOneStep) {
    PhysicsWorld world;
    BodySettings s = floating();
    s.mass = 2.0f;
    BodyId body = world.createBody(s, {});
    world.addForce(body, {6.0f, 0.0f, 0.0f});
    world.addForce(body, {4.0f, 0.0f, -2.0f});
    world.step(kDt);
    // a = F / m = (5, 0, -1)
    EXPECT_NEAR(world.velocity(body).x, 5.0f * kDt, 1e-6f);
    EXPECT_NEAR(world.velocity(body).z, -1.0f * kDt, 1e-6f);
    // The position already moves in the first step because it uses the velocity just computed.
    // With the old velocity it would still be 0.
    EXPECT_NEAR(world.bodyPose(body).position.x, 5.0f * kDt * kDt, 1e-7f);
    world.step(kDt);  // cleared: the speed holds
    EXPECT_NEAR(world.velocity(body).x, 5.0f * kDt, 1e-6f);
}

// Force and torque need a division by mass or inertia, which a zero mass cannot give, so they have
// no effect. Gravity is an acceleration and needs no mass. The exact comparisons with zero would
// also fail on a NaN from such a division.
TEST(BodyMotionTest, NonPositiveMassIgnoresForcesButStillFalls) {
    PhysicsWorld world;
    BodySettings s;
    s.mass = 0.0f;
    BodyId body = world.createBody(s, {});
    world.addForce(body, {100.0f, 0.0f, 0.0f});
    world.addTorque(body, {100.0f, 0.0f, 0.0f});
    world.step(kDt);
    EXPECT_EQ(world.velocity(body).x, 0.0f);
    EXPECT_EQ(world.angularVelocity(body), glm::vec3(0.0f));
    EXPECT_LT(world.velocity(body).y, 0.0f);
}

struct TorqueCase {
    std::string name;
    glm::quat rotation;
    glm::vec3 torque;  // world space, along one of the box's principal axes
    glm::vec3 expectedSpin;  // after 10 steps
};

class TorqueTest : public testing::TestWithParam<TorqueCase> {};

// A 3 kg box of 2 x 1 x 4 m: I = m / 12 (h^2 + d^2, w^2 + d^2, w^2 + h^2) = (4.25, 5, 1.25).
TEST_P(TorqueTest, SpinsUpByTorqueOverInertia) {
    const TorqueCase& c = GetParam();
    PhysicsWorld world;
    BodySettings s = floating();
    s.mass = 3.0f;
    BodyId body = world.createBody(s, {{0, 0, 0}, c.rotation});
    // BoxShape takes half extents, so this is the 2 x 1 x 4 m box. The settings give no inertia,
    // so the body takes it from this collider; without it the torques would meet a different
    // inertia.
    world.createCollider({BoxShape{{1.0f, 0.5f, 2.0f}}}, body, {});
    for (int i = 0; i < 10; ++i) {
        // A step clears the torque, so it has to be added again before the next one.
        world.addTorque(body, c.torque);
        world.step(kDt);
    }
    glm::vec3 spin = world.angularVelocity(body);
    EXPECT_NEAR(glm::distance(spin, c.expectedSpin), 0.0f, 1e-4f) << spin.x << " " << spin.y << " " << spin.z;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TorqueTest,
    testing::Values(TorqueCase{"AboutX", {1, 0, 0, 0}, {8.5f, 0, 0}, {10 * kDt * 2.0f, 0, 0}},
                    TorqueCase{"AboutY", {1, 0, 0, 0}, {0, 10.0f, 0}, {0, 10 * kDt * 2.0f, 0}},
                    TorqueCase{"AboutZ", {1, 0, 0, 0}, {0, 0, -2.5f}, {0, 0, -10 * kDt * 2.0f}},
                    // Rolled 90 degrees about z: the box's x points up, its y along world -x.
                    TorqueCase{"RolledWorldYIsBoxX", glm::angleAxis(kPi / 2, kZ), {0, 8.5f, 0}, {0, 10 * kDt * 2.0f, 0}},
                    TorqueCase{"RolledWorldXIsBoxY", glm::angleAxis(kPi / 2, kZ), {10.0f, 0, 0}, {10 * kDt * 2.0f, 0, 0}}),
    [](const testing::TestParamInfo<TorqueCase>& info) { return info.param.name; });

TEST(BodyMotionTest, SpinTurnsTheBodyByOmegaTimesTime) {
    PhysicsWorld world;
    BodyId body = world.createBody(floating(), {});
    world.setAngularVelocity(body, {0.0f, kPi / 2, 0.0f});
    run(world, 50);  // a quarter turn about up: forward becomes right
    glm::quat q = world.bodyPose(body).rotation;
    // The tolerance is tight enough to tell integrators apart: adding half omega q dt and
    // normalising would lag by about 2.6e-6 rad a step, or 1.3e-4 rad over the 50 steps.
    EXPECT_NEAR(glm::distance(q * kZ, kX), 0.0f, 1e-4f);
    // Rounding builds up over repeated quaternion products, and a length other than 1 would
    // distort what the rotation is applied to.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
}

// A zero settingsInertia asks for the value to be derived from the shapes; the nonzero one in the
// Explicit case is taken as given.
struct InertiaCase {
    std::string name;
    std::vector<Shape> shapes;  // attached in this order
    glm::vec3 settingsInertia;
    glm::vec3 expected;  // for a 2 kg body
};

class InertiaTest : public testing::TestWithParam<InertiaCase> {};

TEST_P(InertiaTest, DerivedFromTheFirstBoxOrSphere) {
    const InertiaCase& c = GetParam();
    PhysicsWorld world;
    BodySettings s;
    s.mass = 2.0f;
    s.inertia = c.settingsInertia;
    BodyId body = world.createBody(s, {});
    // The colliders sit 5 m from the body's origin. Counting that offset would add 2 * 25 = 50
    // about y and z, so the expected values show that shape and mass alone decide the inertia.
    for (const Shape& shape : c.shapes) world.createCollider({shape}, body, {{5.0f, 0.0f, 0.0f}});
    glm::vec3 inertia = world.inertia(body);
    EXPECT_NEAR(glm::distance(inertia, c.expected), 0.0f, 1e-5f) << inertia.x << " " << inertia.y << " " << inertia.z;
}

HeightFieldShape flatField() { return {2, 2, 1.0f, 1.0f, {0, 0, 0, 0}}; }

// Without a collider the body counts as a sphere of radius 0.5: 0.4 * 2 * 0.25 = 0.2. In
// FirstOfSeveral the sphere gives 0.4 * 2 * 1 = 0.8, while the later 6 m cube would give 12, so
// attachment order matters. A height field gives no inertia and is passed over for the next shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, InertiaTest,
    testing::Values(InertiaCase{"NoCollider", {}, {0, 0, 0}, glm::vec3(0.4f * 2.0f * 0.25f)},
                    InertiaCase{"Sphere", {SphereShape{2.0f}}, {0, 0, 0}, glm::vec3(0.4f * 2.0f * 4.0f)},
                    InertiaCase{"Box", {BoxShape{{0.5f, 1.0f, 1.5f}}}, {0, 0, 0},
                                {2.0f / 12 * (4 + 9), 2.0f / 12 * (1 + 9), 2.0f / 12 * (1 + 4)}},
                    InertiaCase{"FirstOfSeveral", {SphereShape{1.0f}, BoxShape{{3, 3, 3}}}, {0, 0, 0}, glm::vec3(0.8f)},
                    InertiaCase{"HeightFieldSkipped", {flatField(), SphereShape{1.0f}}, {0, 0, 0}, glm::vec3(0.8f)},
                    InertiaCase{"Explicit", {SphereShape{1.0f}}, {1, 2, 3}, {1, 2, 3}}),
    [](const testing::TestParamInfo<InertiaCase>& info) { return info.param.name; });

TEST(BodyMotionTest, DerivedInertiaFollowsMassAndShapeChanges) {
    PhysicsWorld world;
    BodyId body = world.createBody({}, {});
    ColliderId sphere = world.createCollider({SphereShape{1.0f}}, body, {});
    // A solid sphere has 0.4 m r^2, and the default mass is 1. The next values follow as 0.4 * 5 *
    // 1 = 2 and 0.4 * 5 * 4 = 8, so the derived inertia must be refreshed on both kinds of change.
    EXPECT_FLOAT_EQ(world.inertia(body).x, 0.4f);
    world.setMass(body, 5.0f);
    EXPECT_FLOAT_EQ(world.inertia(body).x, 2.0f);
    world.setColliderShape(sphere, SphereShape{2.0f});
    EXPECT_FLOAT_EQ(world.inertia(body).x, 8.0f);
    world.setInertia(body, {1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(world.inertia(body).x, 1.0f);
    // The step uses the same inertia: torque 1 for one step gives 1 dt rad/s.
    world.setAngularDrag(body, 0.0f);
    // Had the step kept the derived inertia of 8, the spin would be dt / 8.
    world.addTorque(body, {1.0f, 0.0f, 0.0f});
    world.step(kDt);
    EXPECT_NEAR(world.angularVelocity(body).x, kDt, 1e-7f);
}

TEST(BodyMotionTest, KinematicBodyMovesOnlyWhenPlaced) {
    PhysicsWorld world;
    BodySettings s;
    s.isKinematic = true;
    BodyId body = world.createBody(s, {{1.0f, 2.0f, 3.0f}});
    world.setVelocity(body, {5.0f, 0.0f, 0.0f});
    world.setAngularVelocity(body, {0.0f, 1.0f, 0.0f});
    world.addForce(body, {100.0f, 0.0f, 0.0f});
    run(world, 10);
    EXPECT_EQ(world.bodyPose(body).position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(world.bodyPose(body).rotation, glm::quat(1, 0, 0, 0));
    // A kinematic body keeps the velocity it was given, untouched by gravity and force, but steps
    // do not apply it to the pose.
    EXPECT_EQ(world.velocity(body), glm::vec3(5.0f, 0.0f, 0.0f));
    world.setBodyPosition(body, {7.0f, 0.0f, 0.0f});
    EXPECT_EQ(world.bodyPose(body).position, glm::vec3(7.0f, 0.0f, 0.0f));

    world.setKinematic(body, false);
    EXPECT_FALSE(world.isKinematic(body));
    world.setUseGravity(body, false);
    world.step(kDt);  // the force above was cleared by the kinematic steps
    // A force left over from before would add 100 * 0.02 = 2 m/s at mass 1 and put the body at
    // 7.14 instead of 7.1.
    EXPECT_NEAR(world.bodyPose(body).position.x, 7.0f + 5.0f * kDt, 1e-5f);
}

TEST(BodyMotionTest, WritesMoveTheBodyAndItsColliders) {
    PhysicsWorld world;
    BodyId body = world.createBody(floating(), {});
    world.createCollider({BoxShape{glm::vec3(0.5f)}}, body, {{0.0f, 0.0f, 2.0f}});
    // Quarter turn about up, given unnormalised: the collider 2 m ahead swings to 2 m right.
    world.setBodyRotation(body, glm::quat(2.0f, 0.0f, 2.0f, 0.0f));
    world.setBodyPosition(body, {10.0f, 0.0f, 0.0f});
    EXPECT_NEAR(glm::length(world.bodyPose(body).rotation), 1.0f, 1e-6f);
    // No step runs between the writes and this ray, so they must reach the collider at once. Its
    // centre is now at 10 + 2 = 12 on x, and its top at 0.5 is 9.5 m below the origin of the ray.
    auto hit = world.raycast({12.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, 1e-5f);

    world.setVelocity(body, {0.0f, 0.0f, 4.0f});
    // The body moves 4 * 0.5 = 2 m along z, and the collider must follow to (12, 0, 2) for the
    // next ray to hit.
    world.step(0.5f);
    EXPECT_NEAR(world.bodyPose(body).position.z, 2.0f, 1e-6f);
    hit = world.raycast({12.0f, 10.0f, 2.0f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-5f);
}

TEST(BodyMotionTest, DisabledBodyStandsStill) {
    PhysicsWorld world;
    BodyId body = world.createBody({}, {});
    world.setVelocity(body, {1.0f, 0.0f, 0.0f});
    world.setBodyEnabled(body, false);
    EXPECT_FALSE(world.bodyEnabled(body));
    run(world, 5);
    EXPECT_EQ(world.bodyPose(body).position, glm::vec3(0.0f));
    // Disabling pauses the body without losing its velocity, so it moves on once enabled again.
    world.setBodyEnabled(body, true);
    world.step(kDt);
    EXPECT_GT(world.bodyPose(body).position.x, 0.0f);
}

TEST(BodyMotionTest, StaleIdsAreIgnored) {
    PhysicsWorld world;
    BodyId old = world.createBody({}, {{1.0f, 1.0f, 1.0f}});
    ColliderId oldCollider = world.createCollider({SphereShape{}}, old, {});
    world.destroyBody(old);
    EXPECT_FALSE(world.hasBody(old));
    EXPECT_FALSE(world.hasCollider(oldCollider));  // went with its body
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_EQ(world.colliderCount(), 0u);

    BodyId fresh = world.createBody({}, {{2.0f, 2.0f, 2.0f}});
    ColliderId freshCollider = world.createCollider({SphereShape{}}, fresh, {});
    EXPECT_NE(fresh, old);
    EXPECT_NE(freshCollider, oldCollider);
    // These calls use ids of things already destroyed and must do nothing. If an id were taken as
    // a bare slot index, they could reach the fresh body or collider in a reused slot.
    world.setBodyPosition(old, {9.0f, 9.0f, 9.0f});
    world.setVelocity(old, {9.0f, 9.0f, 9.0f});
    world.setColliderEnabled(oldCollider, false);
    world.destroyBody(old);
    world.destroyCollider(oldCollider);
    EXPECT_EQ(world.bodyPose(fresh).position, glm::vec3(2.0f));
    EXPECT_EQ(world.velocity(fresh), glm::vec3(0.0f));
    EXPECT_TRUE(world.colliderEnabled(freshCollider));
    EXPECT_EQ(world.colliderBody(freshCollider), fresh);
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 1u);

    // Reads of a stale id give the documented defaults.
    EXPECT_EQ(world.bodyPose(old).position, glm::vec3(0.0f));
    EXPECT_EQ(world.mass(old), 0.0f);
    EXPECT_EQ(world.colliderBody(oldCollider), kNone);
    EXPECT_EQ(world.colliderUserData(oldCollider), nullptr);
    // Passing kNone as the body makes a static collider, but a stale body id does not fall back to
    // that: the creation is refused.
    EXPECT_EQ(world.createCollider({SphereShape{}}, old, {}), kNone);
    EXPECT_FALSE(world.hasBody(kNone));
    EXPECT_FALSE(world.hasCollider(kNone));
}

// FNV-1a over the bits of every float, so any difference in the last bit shows.
struct Hasher {
    uint64_t value = 1469598103934665603ull;
    // The result depends on byte order and on the order of the calls. The product wraps modulo
    // 2^64, which is well defined for unsigned integers.
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Raw bytes are hashed rather than values, so 0 and -0 count as different although == calls
    // them equal.
    void add(glm::vec3 v) { add(&v, sizeof v); }
    void add(glm::quat q) { add(&q, sizeof q); }
    void add(uint32_t v) { add(&v, sizeof v); }
};

// Builds the same scene from scratch on each call and uses no random numbers or outside state, so
// two calls with equal steps differ only if the world itself is not deterministic. The hash takes
// trigger events along the way and the bodies' state at the end.
uint64_t simulate(int steps) {
    PhysicsWorld world;
    HeightFieldShape field{9, 9, 4.0f, 4.0f, {}};
    // The height list needs samplesX * samplesZ = 81 entries. Spacing 4 over 8 cells makes the
    // field 32 m wide, centred on the origin by the offset below.
    for (int i = 0; i < 81; ++i) field.heights.push_back(std::sin(0.7f * i) * 2.0f);
    world.createCollider({field}, kNone, {{-16.0f, -5.0f, -16.0f}});
    for (int i = 0; i < 12; ++i) {
        float a = 0.5f * i;
        world.createCollider({BoxShape{{1.5f, 1.0f, 2.0f}}, {}, true}, kNone,
                             {{8.0f * std::cos(a), 0.0f, 8.0f * std::sin(a)}, glm::angleAxis(a, kY)});
    }
    std::vector<BodyId> bodies;
    // The four bodies mix the code paths: masses 1 to 4, drag 0 to 0.3, gravity on the even ones,
    // boxes and spheres in turn, and the last one itself a trigger.
    for (int i = 0; i < 4; ++i) {
        BodySettings s;
        s.mass = 1.0f + i;
        s.drag = 0.1f * i;
        s.useGravity = i % 2 == 0;
        BodyId b = world.createBody(s, {{float(i), 2.0f, 0.0f}, glm::angleAxis(0.3f * i, glm::normalize(glm::vec3(1, 2, 3)))});
        world.createCollider({i % 2 ? Shape(SphereShape{0.7f}) : Shape(BoxShape{{0.5f, 0.3f, 0.8f}}), {0, 0, 0.2f}, i == 3}, b, {});
        world.setVelocity(b, {3.0f - i, 0.0f, 2.0f * i - 3.0f});
        bodies.push_back(b);
    }
    Hasher h;
    for (int n = 0; n < steps; ++n) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            world.addForce(bodies[i], {std::sin(0.1f * n + i), 3.0f, std::cos(0.13f * n)});
            world.addTorque(bodies[i], {0.2f, std::sin(0.05f * n), 0.1f * i});
        }
        world.step(kDt);
        // Events are read after their step and hashed in the order reported, so a change in that
        // order alone also changes the result.
        for (const TriggerPair& p : world.triggerEnters()) {
            h.add(p.a);
            h.add(p.b);
        }
    }
    for (BodyId b : bodies) {
        h.add(world.bodyPose(b).position);
        h.add(world.bodyPose(b).rotation);
        h.add(world.velocity(b));
        h.add(world.angularVelocity(b));
    }
    return h.value;
}

TEST(BodyMotionTest, SameCallsGiveBitIdenticalResults) {
    uint64_t first = simulate(300);
    EXPECT_EQ(simulate(300), first);
    EXPECT_NE(simulate(299), first);  // the hash does see the state
}

}  // namespace
}  // namespace sky::physics
