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

constexpr float kDt = 0.02f;
const glm::quat kIdentity{1, 0, 0, 0};

BodySettings floating() {
    BodySettings s;
    s.useGravity = false;
    return s;
}

ColliderSettings trigger(Shape shape) { return {std::move(shape), {}, true}; }
ColliderSettings solid(Shape shape) { return {std::move(shape), {}, false}; }

std::pair<ColliderId, ColliderId> ordered(ColliderId a, ColliderId b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

class TriggerTest : public testing::Test {
protected:
    // Steps until `steps` have run, returning at which steps (0-based) a pair entered.
    std::vector<int> entersOver(int steps) {
        std::vector<int> at;
        for (int i = 0; i < steps; ++i) {
            world.step(kDt);
            for (size_t k = 0; k < world.triggerEnters().size(); ++k) at.push_back(i);
        }
        return at;
    }

    PhysicsWorld world;
};

TEST_F(TriggerTest, BodyFlyingThroughATriggerEntersOnce) {
    ColliderId gate = world.createCollider(trigger(BoxShape{glm::vec3(2.0f)}), kNone, {{0.0f, 0.0f, 10.0f}});
    BodyId body = world.createBody(floating(), {});
    ColliderId ball = world.createCollider(solid(SphereShape{0.5f}), body, {});
    world.setVelocity(body, {0.0f, 0.0f, 5.0f});

    // The ball's front reaches the gate's face at z = 8 when the body is at 7.5, after 1.5 s:
    // step 74 (0-based) ends at exactly 7.5 within rounding, so the enter is at 74 or 75.
    std::vector<int> at;
    for (int i = 0; i < 200; ++i) {
        world.step(kDt);
        auto enters = world.triggerEnters();
        if (enters.empty()) continue;
        at.push_back(i);
        ASSERT_EQ(enters.size(), 1u);
        EXPECT_EQ(std::pair(enters[0].a, enters[0].b), ordered(gate, ball));
        float z = world.bodyPose(body).position.z;
        EXPECT_GE(z + 0.5f, 8.0f - 1e-4f);
        EXPECT_LT(z + 0.5f - 5.0f * kDt, 8.0f);  // the step before was still outside
    }
    EXPECT_EQ(at.size(), 1u);

    // Back to the start, still flying: it enters again.
    world.setBodyPosition(body, {});
    EXPECT_EQ(entersOver(200).size(), 1u);
}

TEST_F(TriggerTest, StayingInsideEntersOnce) {
    world.createCollider(trigger(SphereShape{3.0f}), kNone, {});
    BodyId body = world.createBody(floating(), {});
    world.createCollider(solid(BoxShape{}), body, {});
    world.setAngularVelocity(body, {0.0f, 2.0f, 1.0f});
    EXPECT_EQ(entersOver(100), std::vector<int>{0});
}

struct PairCase {
    std::string name;
    std::function<void(PhysicsWorld&)> build;  // overlapping shapes around the origin
    size_t enters;
};

class PairRulesTest : public testing::TestWithParam<PairCase> {};

TEST_P(PairRulesTest, WhoPairs) {
    PhysicsWorld world;
    GetParam().build(world);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), GetParam().enters);
}

BodyId bodyAt(PhysicsWorld& w, glm::vec3 p, bool kinematic = false) {
    BodySettings s = floating();
    s.isKinematic = kinematic;
    return w.createBody(s, {p});
}

HeightFieldShape flat(float height) { return {3, 3, 2.0f, 2.0f, std::vector<float>(9, height)}; }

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
                     w.createCollider(solid(BoxShape{}), bodyAt(w, {0.3f, 0, 0}, true), {});
                 },
                 1},
        PairCase{"TriggerBodyTouchingTheGround",
                 [](PhysicsWorld& w) {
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
                     w.createCollider(trigger(flat(0.0f)), bodyAt(w, {1, 0, 1}), {});
                 },
                 0},
        PairCase{"DisabledTrigger",
                 [](PhysicsWorld& w) {
                     ColliderId t = w.createCollider(trigger(BoxShape{}), kNone, {});
                     w.createCollider(solid(SphereShape{}), bodyAt(w, {0.3f, 0, 0}), {});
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
                     w.createCollider(solid(SphereShape{-1.0f}), bodyAt(w, {0.3f, 0, 0}), {});
                 },
                 0},
        PairCase{"SeveralAtOnce",
                 [](PhysicsWorld& w) {
                     BodyId b = bodyAt(w, {});
                     w.createCollider(solid(SphereShape{1.0f}), b, {});
                     w.createCollider(trigger(SphereShape{1.0f}), b, {{0, 3, 0}});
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
        gates.push_back(world.createCollider(trigger(BoxShape{}), kNone, {{float(i % 3) - 1.0f, 0, float(i / 3)}}));
    }
    world.step(kDt);
    std::vector<std::pair<ColliderId, ColliderId>> got, expected;
    for (const TriggerPair& p : world.triggerEnters()) got.emplace_back(p.a, p.b);
    for (ColliderId g : gates) expected.push_back(ordered(g, ball));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// Each way of ending a pair between steps lets it enter again.
struct RestartCase {
    std::string name;
    std::function<void(PhysicsWorld&, BodyId&, ColliderId& gate, ColliderId& ball)> end, restart;
};

class PairRestartTest : public testing::TestWithParam<RestartCase> {};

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
                        b = bodyAt(w, {0.5f, 0, 0});
                        c = w.createCollider(solid(SphereShape{0.5f}), b, {});
                    }}),
    [](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST_F(TriggerTest, DisablingWithoutAStepBetweenStillEndsThePair) {
    ColliderId gate = world.createCollider(trigger(BoxShape{}), kNone, {});
    world.createCollider(solid(SphereShape{}), bodyAt(world, {}), {});
    world.step(kDt);
    world.setColliderEnabled(gate, false);
    world.setColliderEnabled(gate, true);
    world.step(kDt);
    EXPECT_EQ(world.triggerEnters().size(), 1u);
}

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

Placed placeShape(const Shape& shape, const Pose& pose) {
    if (const auto* sphere = std::get_if<SphereShape>(&shape)) return {true, {pose.position, sphere->radius}, {}};
    return {false, {}, {pose.position, glm::mat3_cast(pose.rotation), std::get<BoxShape>(shape).halfExtents}};
}

bool bruteOverlap(const Placed& x, const Placed& y) {
    if (x.sphere && y.sphere) return overlaps(x.s, y.s);
    if (x.sphere) return overlaps(x.s, y.b);
    if (y.sphere) return overlaps(y.s, x.b);
    return overlaps(x.b, y.b);
}

struct Scene {
    struct Static {
        ColliderId id;
        Shape shape;
        bool trigger;
    };
    PhysicsWorld world;
    std::vector<Static> statics;
    BodyId body = kNone;
    struct Attached {
        ColliderId id;
        Shape shape;
        Pose local;
        bool trigger;
    };  // poses are read back from the world, which stores them normalised
    std::vector<Attached> attached;

    explicit Scene(unsigned seed) {
        std::mt19937 rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        world.reserve(4, 310);
        for (int i = 0; i < 300; ++i) {
            Pose pose{{uniform(-100, 100), uniform(-6, 6), uniform(-100, 100)},
                      glm::angleAxis(uniform(0, 6.28f), glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), 1.0f)))};
            Shape shape = i % 3 == 0 ? Shape(SphereShape{uniform(0.5f, 4.0f)})
                                     : Shape(BoxShape{{uniform(0.3f, 5.0f), uniform(0.3f, 5.0f), uniform(0.3f, 5.0f)}});
            bool isTrigger = i % 5 != 4;
            statics.push_back({world.createCollider({shape, {}, isTrigger}, kNone, pose), shape, isTrigger});
        }
        body = world.createBody(floating(), {{-110.0f, 0.0f, -90.0f}});
        attached.push_back({kNone, BoxShape{{5.0f, 1.5f, 4.0f}}, {}, true});
        attached.push_back({kNone, SphereShape{2.0f}, {{0, 0, 6.0f}, glm::angleAxis(0.3f, glm::vec3(0, 1, 0))}, false});
        for (Attached& a : attached) a.id = world.createCollider({a.shape, {}, a.trigger}, body, a.local);
        world.setVelocity(body, {40.0f, 1.0f, 35.0f});
        world.setAngularVelocity(body, {0.1f, 0.7f, 0.2f});
    }

    // Keys of all overlapping, qualifying pairs, by testing every combination.
    std::set<std::pair<ColliderId, ColliderId>> bruteForce() const {
        std::set<std::pair<ColliderId, ColliderId>> pairs;
        Pose bodyPose = world.bodyPose(body);
        for (const Attached& a : attached) {
            Pose local = world.colliderPose(a.id);
            Pose p{bodyPose.position + bodyPose.rotation * local.position, bodyPose.rotation * local.rotation};
            Placed mine = placeShape(a.shape, p);
            for (const Static& s : statics) {
                if ((a.trigger || s.trigger) && bruteOverlap(mine, placeShape(s.shape, world.colliderPose(s.id)))) {
                    pairs.insert(ordered(a.id, s.id));
                }
            }
        }
        return pairs;
    }
};

TEST(TriggerSceneTest, EntersMatchABruteForceCount) {
    Scene scene(7);
    std::set<std::pair<ColliderId, ColliderId>> before;
    size_t total = 0;
    for (int i = 0; i < 300; ++i) {
        scene.world.step(kDt);
        std::set<std::pair<ColliderId, ColliderId>> now = scene.bruteForce();
        std::vector<std::pair<ColliderId, ColliderId>> expected, got;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(expected));
        for (const TriggerPair& p : scene.world.triggerEnters()) got.emplace_back(p.a, p.b);
        ASSERT_EQ(got, expected) << "step " << i;
        total += got.size();
        before = std::move(now);
    }
    EXPECT_GT(total, 5u);  // the flight does cross volumes
}

TEST(TriggerSceneTest, SteadyStepsAndRayCastsAllocateNothing) {
    long long probe = heapAllocations();
    void* volatile block = ::operator new(16);  // a direct call, which the compiler keeps
    ::operator delete(block);
    if (heapAllocations() == probe) GTEST_SKIP() << "this program does not count allocations";

    Scene scene(11);
    HeightFieldShape field{65, 65, 4.0f, 4.0f, {}};
    for (int i = 0; i < 65 * 65; ++i) field.heights.push_back(float(i % 13) * 0.5f - 8.0f);
    scene.world.createCollider({field}, kNone, {{-128, 0, -128}});
    auto fly = [&] {
        // The same flight each time.
        scene.world.setBodyPosition(scene.body, {-110.0f, 0.0f, -90.0f});
        scene.world.setBodyRotation(scene.body, kIdentity);
        scene.world.setVelocity(scene.body, {40.0f, 1.0f, 35.0f});
        scene.world.setAngularVelocity(scene.body, {0.1f, 0.7f, 0.2f});
        size_t hits = 0;
        for (int i = 0; i < 300; ++i) {
            scene.world.addForce(scene.body, {0.0f, 1.0f, 0.0f});
            scene.world.step(kDt);
            glm::vec3 p = scene.world.bodyPose(scene.body).position;
            hits += scene.world.raycast(p + glm::vec3(0, 50, 0), {0, -1, 0}).has_value();
            hits += scene.world.raycast(p, {1, -0.2f, 0.3f}, 80.0f).has_value();
        }
        return hits;
    };
    fly();  // the first flight sees the largest overlap set
    long long before = heapAllocations();
    size_t hits = fly();
    EXPECT_EQ(heapAllocations() - before, 0);
    EXPECT_GT(hits, 0u);
}

}  // namespace
}  // namespace sky::physics
