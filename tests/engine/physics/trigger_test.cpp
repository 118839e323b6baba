/*
 * Steps a PhysicsWorld and checks which collider pairs it reports as newly overlapping triggers.
 * After a call to step(), triggerEnters() holds the pairs that began in that step, so the tests
 * place shapes, step, and read the list before stepping again. Small scenes pin down who may pair,
 * when a pair counts as ended and in what order enters are listed. The Scene at the end flies
 * bodies through random volumes and compares the reports with a test of every combination, then
 * checks that a repeated flight allocates no heap memory.
 */
#include "engine/physics/physics_world.h"

#include "engine/alloc_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sky::physics {
namespace {

// At this step a body flying at 5 m/s moves 0.1 m per step, the figure behind the timing tests
// below.
constexpr float kDt = 0.02f;
const glm::quat kIdentity{1, 0, 0, 0};

// Without gravity a body keeps its velocity, so its position after n steps can be worked out by
// hand, and a body at rest stays where its case put it.
BodySettings floating() {
    BodySettings s;
    s.useGravity = false;
    return s;
}

// The last value is the trigger flag. These two helpers differ in nothing else, so a case shows at
// a glance which side of a pair is the trigger.
ColliderSettings trigger(Shape shape) { return {std::move(shape), {}, true}; }
ColliderSettings solid(Shape shape) { return {std::move(shape), {}, false}; }

// Reported pairs carry the smaller id first. Expected pairs go through here so that they compare
// equal whichever collider was created first.
std::pair<ColliderId, ColliderId> ordered(ColliderId a, ColliderId b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

// GoogleTest builds a new fixture for each test, so the world starts empty and no pair carries
// over from another test.
class TriggerTest : public testing::Test {
protected:
    // Steps until `steps` have run, returning at which steps (0-based) a pair entered.
    std::vector<int> entersOver(int steps) {
        std::vector<int> at;
        for (int i = 0; i < steps; ++i) {
            world.step(kDt);
            // One entry per pair, not per step: two pairs entering in step 3 give {3, 3}. The size
            // of the result is therefore the number of enters.
            for (size_t k = 0; k < world.triggerEnters().size(); ++k) at.push_back(i);
        }
        return at;
    }

    PhysicsWorld world;
};

TEST_F(TriggerTest, BodyFlyingThroughATriggerEntersOnce) {
    // Half extents of 2 put the gate's faces at z = 8 and z = 12.
    ColliderId gate = world.createCollider(trigger(BoxShape{glm::vec3(2.0f)}), kNone, {{0.0f, 0.0f, 10.0f}});
    BodyId body = world.createBody(floating(), {});
    ColliderId ball = world.createCollider(solid(SphereShape{0.5f}), body, {});
    world.setVelocity(body, {0.0f, 0.0f, 5.0f});

    // The ball's front reaches the gate's face at z = 8 when the body is at 7.5, after 1.5 s:
    // step 74 (0-based) ends at exactly 7.5 within rounding, so the enter is at 74 or 75.
    std::vector<int> at;
    // 200 steps last 4 s and carry the body to z = 20, well clear of the far face. The loop thus
    // covers entering, staying inside and leaving, and only the first may report.
    for (int i = 0; i < 200; ++i) {
        world.step(kDt);
        auto enters = world.triggerEnters();
        if (enters.empty()) continue;
        at.push_back(i);
        // Fatal on purpose: the lines below read element 0 and describe a single pair.
        ASSERT_EQ(enters.size(), 1u);
        EXPECT_EQ(std::pair(enters[0].a, enters[0].b), ordered(gate, ball));
        float z = world.bodyPose(body).position.z;
        // Overlap is judged at the position the body has after the step. The small tolerance
        // covers rounding when the ball's front lands on the face itself.
        EXPECT_GE(z + 0.5f, 8.0f - 1e-4f);
        EXPECT_LT(z + 0.5f - 5.0f * kDt, 8.0f);  // the step before was still outside
    }
    EXPECT_EQ(at.size(), 1u);

    // Back to the start, still flying: it enters again.
    world.setBodyPosition(body, {});
    // The pair had already ended when the ball left through the far side, so this second pass
    // counts as a new overlap.
    EXPECT_EQ(entersOver(200).size(), 1u);
}

// The box turns about the trigger's centre, so its orientation changes in each step while the
// overlap holds. Comparing with {0} checks two things: an overlap present from the start is
// reported by the first step, and no later step repeats it.
TEST_F(TriggerTest, StayingInsideEntersOnce) {
    world.createCollider(trigger(SphereShape{3.0f}), kNone, {});
    BodyId body = world.createBody(floating(), {});
    world.createCollider(solid(BoxShape{}), body, {});
    world.setAngularVelocity(body, {0.0f, 2.0f, 1.0f});
    EXPECT_EQ(entersOver(100), std::vector<int>{0});
}

// A scene and the number of enters its first step must report. std::function lets lambdas of
// different types share one list of values.
struct PairCase {
    std::string name;
    std::function<void(PhysicsWorld&)> build;  // overlapping shapes around the origin
    size_t enters;
};

class PairRulesTest : public testing::TestWithParam<PairCase> {};

// A new world has no earlier pairs, so one step reports all pairs that qualify, and the count
// alone shows which rules were applied.
TEST_P(PairRulesTest, WhoPairs) {
    PhysicsWorld world;
    GetParam().build(world);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), GetParam().enters);
}

// Gravity is off here too, otherwise the step could move the shape before overlap is judged.
BodyId bodyAt(PhysicsWorld& w, glm::vec3 p, bool kinematic = false) {
    BodySettings s = floating();
    s.isKinematic = kinematic;
    return w.createBody(s, {p});
}

// Nine equal heights for 3 x 3 samples; the number must match the grid. With 2 m spacing the field
// covers 4 x 4 m, starting at its origin corner and not centred on it.
HeightFieldShape flat(float height) { return {3, 3, 2.0f, 2.0f, std::vector<float>(9, height)}; }

// A pair needs at least one trigger, at least one collider on a body, and not the same body on
// both sides. The cases with 0 enters break one condition at a time while the shapes still lie
// over each other, so a rule that stops working shows up as an extra enter.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairRulesTest,
    testing::Values(
        PairCase{"BodySolidInStaticTrigger",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     w.createCollider(solid(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 1},
        PairCase{"TriggerAgainstTriggerWithABody",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     w.createCollider(trigger(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 1},
        PairCase{"TwoBodies",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), bodyAt(w, {}), {});
                     w.createCollider(solid(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 1},
        PairCase{"KinematicBodyInStaticTrigger",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     // A kinematic body counts as a body for pairing, although it is not moved by
                     // forces.
                     w.createCollider(solid(BoxShape{}), bodyAt(w, {0.3f, 0, 0}, true), {});
                 },
                 1},
        PairCase{"TriggerBodyTouchingTheGround",
                 [](PhysicsWorld& w) {
                     // The offset of -2 centres the 4 x 4 m field under the origin. Here the
                     // ground is the solid and the moving body carries the trigger, the reverse of
                     // the first case.
                     w.createCollider(solid(flat(0.0f)), kNone, {{-2, 0, -2}});
                     w.createCollider(trigger(SphereShape{}), bodyAt(w, {0, 0.4f, 0}), {});
                 },
                 1},
        PairCase{"NoTrigger",
                 [](PhysicsWorld& w) {
                     w.createCollider(solid(BoxShape{}), kNone, {});
                     w.createCollider(solid(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 0},
        PairCase{"OneBodysOwnColliders",
                 [](PhysicsWorld& w) {
                     // All three colliders overlap and two are triggers, but they share a body, so
                     // none of them pair.
                     BodyId b = bodyAt(w, {});
                     w.createCollider(trigger(BoxShape{}), b, {});
                     w.createCollider(solid(SphereShape{}), b, {{0.3f, 0, 0}});
                     w.createCollider(trigger(SphereShape{}), b, {{-0.3f, 0, 0}});
                 },
                 0},
        PairCase{"StaticTriggerInStaticSolid",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     w.createCollider(solid(SphereShape{}), kNone, {{0.3f, 0, 0}});
                     w.createCollider(trigger(SphereShape{}), kNone, {{-0.3f, 0, 0}});
                 },
                 0},
        PairCase{"HeightFieldAgainstHeightField",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(flat(0.0f)), kNone, {});
                     // One field is on a body and both are triggers, so the other rules would
                     // allow this pair. It is left out because two height fields are not tested
                     // against each other.
                     w.createCollider(trigger(flat(0.0f)), bodyAt(w, {1, 0, 1}), {});
                 },
                 0},
        PairCase{"DisabledTrigger",
                 [](PhysicsWorld& w) {
                     ColliderId t = w.createCollider(trigger(BoxShape{}), kNone, {});
                     w.createCollider(solid(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
                     // Disabled after creation but before the first step, so the pair must not
                     // appear even once.
                     w.setColliderEnabled(t, false);
                 },
                 0},
        PairCase{"DisabledBody",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     BodyId b = bodyAt(w, {0.3f, 0, 0});
                     w.createCollider(solid(SphereShape{}), b, {});
                     w.setBodyEnabled(b, false);
                 },
                 0},
        PairCase{"UnusableShape",
                 [](PhysicsWorld& w) {
                     w.createCollider(trigger(BoxShape{}), kNone, {});
                     // A negative radius is unusable. The collider must simply take no part in
                     // pairing, and the step must still run.
                     w.createCollider(solid(SphereShape{-1.0f}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 0},
        PairCase{"SeveralAtOnce",
                 [](PhysicsWorld& w) {
                     BodyId b = bodyAt(w, {});
                     w.createCollider(solid(SphereShape{1.0f}), b, {});
                     w.createCollider(trigger(SphereShape{1.0f}), b, {{0, 3, 0}});
                     // The ball meets these three triggers, and the body's second collider, a
                     // trigger 3 m up, meets the solid box at 3.5 m: 3 + 1 = 4 enters. The static
                     // volumes do not pair among themselves.
                     for (float x : {-1.4f, 1.4f, 0.0f}) w.createCollider(trigger(BoxShape{}), kNone, {{x, 0, 0}});
                     w.createCollider(solid(BoxShape{}), kNone, {{0, 3.5f, 0}});
                 },
                 4}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST_F(TriggerTest, EntersComeSortedByIds) {
    BodyId b = bodyAt(world, {});
    ColliderId ball = world.createCollider(solid(SphereShape{2.0f}), b, {});
    std::vector<ColliderId> gates;
    for (int i = 0; i < 6; ++i) {
        // Lays the gates out in two rows of three: i = 4 gives x = 0, z = 1. The farthest centre
        // is about 1.41 m away, within the ball's radius of 2, so all six enter in the same step.
        gates.push_back(world.createCollider(trigger(BoxShape{}), kNone, {{float(i % 3) - 1.0f, 0, float(i / 3)}}));
    }
    world.step(kDt);
    std::vector<std::pair<ColliderId, ColliderId>> got, expected;
    // Kept in the order reported. Only the expected list is sorted, so the comparison checks the
    // order as well as the contents.
    for (const TriggerPair& p : world.triggerEnters()) got.emplace_back(p.a, p.b);
    for (ColliderId g : gates) expected.push_back(ordered(g, ball));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// Each way of ending a pair between steps lets it enter again.
struct RestartCase {
    std::string name;
    // The ids are passed by reference because a case that destroys something must hand its new id
    // on to the restart.
    std::function<void(PhysicsWorld&, BodyId&, ColliderId& gate, ColliderId& ball)> end, restart;
};

class PairRestartTest : public testing::TestWithParam<RestartCase> {};

// The two steps before the change prove that the pair entered and then went quiet. The step after
// `end` must report nothing, and only then does `restart` bring the overlap back, so the final
// enter can come from nothing but the restart.
TEST_P(PairRestartTest, EntersAgainAfterThePairEnded) {
    PhysicsWorld world;
    ColliderId gate = world.createCollider(trigger(BoxShape{glm::vec3(1.0f)}), kNone, {});
    BodyId body = bodyAt(world, {0.5f, 0, 0});
    ColliderId ball = world.createCollider(solid(SphereShape{0.5f}), body, {});
    world.step(kDt);
    ASSERT_EQ(world.triggerEnters().size(), 1u);
    world.step(kDt);
    ASSERT_EQ(world.triggerEnters().size(), 0u);

    GetParam().end(world, body, gate, ball);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 0u);
    GetParam().restart(world, body, gate, ball);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 1u);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 0u);
}

// The cases end the pair by distance, by a disabled or changed collider, by an unusable shape
// (radius -1) and by destruction. The gate has no body, so its pose is its place in the world and
// {0, 10, 0} lifts it clear of the ball.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairRestartTest,
    testing::Values(
        RestartCase{"LeaveAndComeBack",
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId&) { w.setBodyPosition(b, {5, 0, 0}); },
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId&) { w.setBodyPosition(b, {0.5f, 0, 0}); }},
        RestartCase{"DisableTheTrigger",
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderEnabled(g, false); },
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderEnabled(g, true); }},
        RestartCase{"DisableTheBody",
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId&) { w.setBodyEnabled(b, false); },
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId&) { w.setBodyEnabled(b, true); }},
        RestartCase{"NoLongerATrigger",
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderTrigger(g, false); },
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderTrigger(g, true); }},
        RestartCase{"ShrinkAndGrow",
                    [](PhysicsWorld& w, BodyId&, ColliderId&, ColliderId& c) { w.setColliderShape(c, SphereShape{-1.0f}); },
                    [](PhysicsWorld& w, BodyId&, ColliderId&, ColliderId& c) { w.setColliderShape(c, SphereShape{0.5f}); }},
        RestartCase{"MoveTheTriggerAway",
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderPose(g, {{0, 10, 0}}); },
                    [](PhysicsWorld& w, BodyId&, ColliderId& g, ColliderId&) { w.setColliderPose(g, {}); }},
        RestartCase{"DestroyAndRecreateTheBall",
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId& c) {
                        w.destroyCollider(c);
                        // Clears the id so that nothing can use the destroyed collider before the
                        // restart fills it in again.
                        c = kNone;
                    },
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId& c) {
                        c = w.createCollider(solid(SphereShape{0.5f}), b, {});
                    }},
        RestartCase{"DestroyAndRecreateTheBody",
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId&) {
                        w.destroyBody(b);
                        b = kNone;
                    },
                    [](PhysicsWorld& w, BodyId& b, ColliderId&, ColliderId& c) {
                        // Both ids are new here, since the body and its ball are made afresh.
                        b = bodyAt(w, {0.5f, 0, 0});
                        c = w.createCollider(solid(SphereShape{0.5f}), b, {});
                    }}),
    [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

// The shapes overlap at both steps, so comparing overlaps from step to step would find no change.
// The disabling itself has to end the pair at once for the second step to report it.
TEST_F(TriggerTest, DisablingWithoutAStepBetweenStillEndsThePair) {
    ColliderId gate = world.createCollider(trigger(BoxShape{}), kNone, {});
    world.createCollider(solid(SphereShape{}), bodyAt(world, {}), {});
    world.step(kDt);
    world.setColliderEnabled(gate, false);
    world.setColliderEnabled(gate, true);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 1u);
}

// Nothing moves here. The ball reaches in to x = 1.5 at first and to x = 0.4 once its radius is
// 1.6, so the new shape alone must make the world look for pairs again.
TEST_F(TriggerTest, GrowingARadiusStartsAnOverlap) {
    world.createCollider(trigger(BoxShape{}), kNone, {});
    ColliderId ball = world.createCollider(solid(SphereShape{0.5f}), bodyAt(world, {2.0f, 0, 0}), {});
    world.step(kDt);
    EXPECT_TRUE(world.triggerEnters().empty());
    world.setColliderShape(ball, SphereShape{1.6f});
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 1u);
}

TEST_F(TriggerTest, ColliderKeepsItsSettings) {
    int tag = 0;
    BodyId b = bodyAt(world, {});
    ColliderId c = world.createCollider({SphereShape{}, {1, 2, 3}, true, &tag}, b, {{0, 1, 0}});
    EXPECT_TRUE(world.colliderIsTrigger(c));
    EXPECT_EQ(world.colliderBody(c), b);
    EXPECT_EQ(world.colliderUserData(c), &tag);
    // The pose read back is the one given at creation, relative to the body; Scene::placed
    // combines it with the body's pose to get a world position.
    EXPECT_EQ(world.colliderPose(c).position, glm::vec3(0, 1, 0));
    ColliderId s = world.createCollider(solid(BoxShape{}), kNone, {});
    EXPECT_FALSE(world.colliderIsTrigger(s));
    EXPECT_EQ(world.colliderBody(s), kNone);
}

// ---- a larger scene against a brute-force count ------------------------------------------

struct Placed {
    bool sphere;
    Sphere s;
    Box b;
};

// Handles spheres and boxes only: std::get throws for a height field, so such a collider must stay
// out of Scene::colliders.
Placed placeShape(const Shape& shape, const Pose& pose) {
    if (const auto* sphere = std::get_if<SphereShape>(&shape)) return {true, {pose.position, sphere->radius}, {}};
    return {false, {}, {pose.position, glm::mat3_cast(pose.rotation), std::get<BoxShape>(shape).halfExtents}};
}

bool bruteOverlap(const Placed& x, const Placed& y) {
    if (x.sphere && y.sphere) return overlaps(x.s, y.s);
    if (x.sphere) return overlaps(x.s, y.b);
    // The mixed test takes the sphere first, so the arguments are swapped; overlap does not depend
    // on the order.
    if (y.sphere) return overlaps(y.s, x.b);
    return overlaps(x.b, y.b);
}

// 300 static volumes over 200 x 200 m and a few bodies crossing them, two of them head-on.
struct Scene {
    // The test's own record of what it gave the world, so the brute-force check does not rely on
    // the world for shapes or flags. A shape or flag changed in the world would have to be changed
    // here too.
    struct Entry {
        ColliderId id;
        Shape shape;
        BodyId body;
        bool trigger;
    };
    struct Launch {
        glm::vec3 position, velocity, spin;
    };
    PhysicsWorld world;
    std::vector<Entry> colliders;
    std::vector<BodyId> bodies;
    // The second and third bodies start 200 m apart on the same line and close at 80 m/s, so they
    // meet after 2.5 s, near step 125 of the 300 flown.
    std::vector<Launch> launches{{{-110, 0, -90}, {40, 1, 35}, {0.1f, 0.7f, 0.2f}},
                                 {{100, 2, 5}, {-40, 0, 0}, {0, 0, 1}},
                                 {{-100, 2, 5}, {40, 0, 0}, {0.5f, 0, 0}},
                                 {{0, -2, 110}, {3, 0, -45}, {0, 2, 0}}};
    std::mt19937 rng;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // The axis has a fixed z of 1 before it is normalised, so its length cannot be zero.
    Pose randomPose() {
        return {{uniform(-100, 100), uniform(-6, 6), uniform(-100, 100)},
                glm::angleAxis(uniform(0, 6.28f), glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), 1.0f)))};
    }
    // Adds to the world and to the list together. bruteForce sees only colliders that came through
    // here.
    void add(const Shape& shape, BodyId body, const Pose& pose, bool trigger) {
        ColliderId id = world.createCollider({shape, {}, trigger}, body, pose);
        colliders.push_back({id, shape, body, trigger});
    }
    Shape randomShape(int i) {
        if (i % 3 == 0) return SphereShape{uniform(0.5f, 4.0f)};
        return BoxShape{{uniform(0.3f, 5.0f), uniform(0.3f, 5.0f), uniform(0.3f, 5.0f)}};
    }

    explicit Scene(unsigned seed) : rng(seed) {
        world.reserve(8, 320);
        for (int i = 0; i < 300; ++i) {
            Shape shape = randomShape(i);
            // Four in five volumes are triggers, 240 of the 300. The rest are solids that may pair
            // only with a trigger on a body.
            add(shape, kNone, randomPose(), i % 5 != 4);
        }
        for (size_t b = 0; b < launches.size(); ++b) bodies.push_back(world.createBody(floating(), {}));
        // Triggers and solids are mixed over the bodies, some off centre, so spinning bodies swing
        // their colliders round. The head-on pair is a trigger sphere against a solid box, which
        // makes their meeting count.
        add(BoxShape{{5.0f, 1.5f, 4.0f}}, bodies[0], {}, true);
        add(SphereShape{2.0f}, bodies[0], {{0, 0, 6.0f}, glm::angleAxis(0.3f, glm::vec3(0, 1, 0))}, false);
        add(SphereShape{1.5f}, bodies[1], {}, true);
        add(BoxShape{{1.0f, 2.0f, 1.0f}}, bodies[2], {{0.5f, 0, 0}}, false);
        add(BoxShape{{2.0f, 1.0f, 3.0f}}, bodies[3], {}, false);
        add(SphereShape{1.0f}, bodies[3], {{0, 0, -4.0f}}, true);
        launch();
    }

    // Sets position, rotation and both velocities, so that a second call repeats the flight
    // instead of continuing from where the first one ended.
    void launch() {
        for (size_t b = 0; b < bodies.size(); ++b) {
            world.setBodyPosition(bodies[b], launches[b].position);
            world.setBodyRotation(bodies[b], kIdentity);
            world.setVelocity(bodies[b], launches[b].velocity);
            world.setAngularVelocity(bodies[b], launches[b].spin);
        }
    }

    void moveSomeStatics() {
        for (int k = 0; k < 5; ++k) {
            // The 300 statics were added first, so indices 0 to 299 cannot pick a collider on a
            // body, whose pose would be relative. The same volume may be drawn twice; the last
            // pose then holds.
            const Entry& e = colliders[std::uniform_int_distribution<size_t>(0, 299)(rng)];
            world.setColliderPose(e.id, randomPose());
        }
    }

    // Placed from the poses the world stores (normalised), the same inputs it works from.
    Placed placed(const Entry& e) const {
        Pose pose = world.colliderPose(e.id);
        if (e.body != kNone) {
            Pose b = world.bodyPose(e.body);
            // The offset is turned by the body before its position is added. A sphere 6 m along z
            // on a body turned 90 degrees about y lies 6 m along x from that body.
            pose = {b.position + b.rotation * pose.position, b.rotation * pose.rotation};
        }
        return placeShape(e.shape, pose);
    }

    // All overlapping pairs that qualify, by testing every combination.
    std::set<std::pair<ColliderId, ColliderId>> bruteForce() const {
        std::set<std::pair<ColliderId, ColliderId>> pairs;
        for (size_t i = 0; i < colliders.size(); ++i) {
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                const Entry& a = colliders[i];
                const Entry& b = colliders[j];
                // The same pairing rules as in PairRulesTest, written out independently of the
                // world. Height fields need no rule because the list holds none.
                if (a.body == kNone && b.body == kNone) continue;
                if (a.body == b.body || (!a.trigger && !b.trigger)) continue;
                if (bruteOverlap(placed(a), placed(b))) pairs.insert(ordered(a.id, b.id));
            }
        }
        return pairs;
    }
};

TEST(TriggerSceneTest, EntersMatchABruteForceCount) {
    Scene scene(7);
    std::set<std::pair<ColliderId, ColliderId>> before;
    size_t total = 0, betweenBodies = 0;
    for (int i = 0; i < 300; ++i) {
        // Moved before the step, at i = 36, 73 and so on, so the world and the brute-force count
        // both work from the new poses. A volume that still overlaps after its move must not be
        // reported again.
        if (i % 37 == 36) scene.moveSomeStatics();
        scene.world.step(kDt);
        // Taken after the step, because enters are judged at the poses the step ends with.
        std::set<std::pair<ColliderId, ColliderId>> now = scene.bruteForce();
        std::vector<std::pair<ColliderId, ColliderId>> expected, got;
        // Keeps the pairs present now but not a step ago: {(1,5), (2,7)} after {(1,5)} leaves
        // (2,7). Both sets are sorted, as set_difference requires, so the result is in the order
        // the world must report.
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(expected));
        for (const TriggerPair& p : scene.world.triggerEnters()) {
            got.emplace_back(p.a, p.b);
            betweenBodies += scene.world.colliderBody(p.a) != kNone && scene.world.colliderBody(p.b) != kNone;
        }
        ASSERT_EQ(got, expected) << "step " << i;
        total += got.size();
        before = std::move(now);
    }
    EXPECT_GT(total, 20u);  // the flights do cross plenty of volumes
    // Without this the test could pass while no two bodies ever met.
    EXPECT_GT(betweenBodies, 0u);
}

TEST(TriggerSceneTest, SteadyStepsAndRayCastsAllocateNothing) {
    long long probe = heapAllocations();
    void* volatile block = ::operator new(16);  // a direct call, which the compiler keeps
    ::operator delete(block);
    // If a plain allocation leaves the count unchanged, a difference of zero below would prove
    // nothing, so the test is skipped rather than passed.
    if (heapAllocations() == probe) GTEST_SKIP() << "this program does not count allocations";

    Scene scene(11);
    HeightFieldShape field{65, 65, 4.0f, 4.0f, {}};
    // Heights run from -8 to -2 in steps of 0.5 and then start over: i = 12 gives -2, i = 13 gives
    // -8.
    for (int i = 0; i < 65 * 65; ++i) field.heights.push_back(float(i % 13) * 0.5f - 8.0f);
    // 64 cells of 4 m make a 256 m square, centred on the origin by the -128 offsets. It goes
    // straight into the world, not through add(), because placeShape cannot handle it.
    scene.world.createCollider({field}, kNone, {{-128, 0, -128}});
    // Returns the hit count instead of checking it inside, which keeps test macros out of the
    // stretch where allocations are counted.
    auto fly = [&] {
        scene.launch();  // the same flights each time
        size_t hits = 0;
        for (int i = 0; i < 300; ++i) {
            scene.world.addForce(scene.bodies[0], {0.0f, 1.0f, 0.0f});
            scene.world.step(kDt);
            glm::vec3 p = scene.world.bodyPose(scene.bodies[0]).position;
            hits += scene.world.raycast(p + glm::vec3(0, 50, 0), {0, -1, 0}).has_value();
            hits += scene.world.raycast(p, {1, -0.2f, 0.3f}, 80.0f).has_value();
        }
        return hits;
    };
    fly();  // the first flight sees the largest overlap set
    long long before = heapAllocations();
    size_t hits = fly();
    EXPECT_EQ(heapAllocations() - before, 0);
    // Rays that all missed would leave the hit path untested, so some must have hit.
    EXPECT_GT(hits, 0u);
}

}  // namespace
}  // namespace sky::physics
