/*
 * Checks PhysicsWorld::raycast for nearest hit, distance, point and normal on boxes, spheres and
 * height fields. A table of rays runs against one fixed scene, with expected values worked out by
 * geometry; separate tests cover disabling, rotated terrain and random rays against a brute-force
 * reference. The rays are cast without stepping the world, so colliders must be visible to queries
 * as soon as they are created or changed.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace sky::physics {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kRoot2 = std::sqrt(2.0f);

// Terrain: a plane y = 1 + 0.5 x + 0.25 z (field frame), 9 x 9 samples 2 m apart, with its
// first sample at (100, 0, 100).
const glm::vec3 kFieldOrigin{100.0f, 0.0f, 100.0f};
float fieldHeight(float localX, float localZ) { return 1.0f + 0.5f * localX + 0.25f * localZ; }
// The plane is y - 0.5 x - 0.25 z = 1, so its upward normal has those coefficients before scaling
// to length 1.
const glm::vec3 kFieldNormal = glm::normalize(glm::vec3(-0.5f, 1.0f, -0.25f));

HeightFieldShape slopeField() {
    HeightFieldShape f{9, 9, 2.0f, 2.0f, {}};
    for (int z = 0; z < 9; ++z) {
        // Heights are stored row by row with x running fastest, so sample (x, z) is at z * 9 + x.
        // Swapping the loops would tilt the slope the other way.
        for (int x = 0; x < 9; ++x) f.heights.push_back(fieldHeight(2.0f * x, 2.0f * z));
    }
    return f;
}

// Where a ray meets the plane of the slope field, for rays that do.
float slopeDistance(glm::vec3 origin, glm::vec3 direction) {
    // Putting o + t d into the plane equation and solving for t gives the quotient below. The
    // direction is normalised so that t is in metres. A ray parallel to the plane would divide by
    // zero, so callers must choose rays that do meet it.
    glm::vec3 d = glm::normalize(direction), o = origin - kFieldOrigin;
    return (fieldHeight(o.x, o.z) - o.y) / (d.y - 0.5f * d.x - 0.25f * d.z);
}

enum class Target { None, Near, Far, Ball, Turned, Field };

struct RayCase {
    std::string name;
    glm::vec3 origin, direction;
    float maxDistance;
    Target target;
    float distance;
    glm::vec3 normal;
};

class RaycastTest : public testing::TestWithParam<RayCase> {
protected:
    // Near and Far stand in line on +z with front faces at 9 and 19, and a trigger stands before
    // them at 4 to 6. The other targets are kept well apart so that a ray meant for one does not
    // meet another.
    RaycastTest() {
        ids[Target::Near] = world.createCollider({BoxShape{glm::vec3(1.0f)}}, kNone, {{0, 0, 10}});
        ids[Target::Far] = world.createCollider({BoxShape{glm::vec3(1.0f)}}, kNone, {{0, 0, 20}});
        world.createCollider({BoxShape{glm::vec3(1.0f)}, {}, true}, kNone, {{0, 0, 5}});  // a trigger: ignored
        ids[Target::Ball] = world.createCollider({SphereShape{1.0f}}, kNone, {{10, 0, 0}});
        ids[Target::Turned] =
            world.createCollider({BoxShape{glm::vec3(1.0f)}}, kNone, {{-10, 0, 0}, glm::angleAxis(kPi / 4, glm::vec3(0, 1, 0))});
        ids[Target::Field] = world.createCollider({slopeField()}, kNone, {kFieldOrigin});
    }
    PhysicsWorld world;
    std::map<Target, ColliderId> ids;
};

TEST_P(RaycastTest, NearestHit) {
    const RayCase& c = GetParam();
    std::optional<RayHit> hit = world.raycast(c.origin, c.direction, c.maxDistance);
    if (c.target == Target::None) {
        // The message is evaluated just when the check fails, that is when there is a hit, so
        // reading hit->distance does not touch an empty optional.
        EXPECT_FALSE(hit) << "hit at " << hit->distance;
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ids[c.target]);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    // Distance is in metres even for a direction of another length, so the direction is normalised
    // before it is scaled.
    glm::vec3 point = c.origin + glm::normalize(c.direction) * c.distance;
    EXPECT_NEAR(glm::distance(hit->point, point), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-4f);
}

glm::vec3 above(float x, float z, float height = 50.0f) { return kFieldOrigin + glm::vec3(x, height, z); }
// A vertical ray from 50 m up travels 50 minus the ground height: at (8, 8) the ground is at 1 + 4
// + 2 = 7 and the distance 43.
RayCase down(std::string name, float x, float z) {
    return {name, above(x, z), {0, -1, 0}, kInf, Target::Field, 50.0f - fieldHeight(x, z), kFieldNormal};
}
RayCase slanted(std::string name, glm::vec3 origin, glm::vec3 direction) {
    return {name, origin, direction, kInf, Target::Field, slopeDistance(origin, direction), kFieldNormal};
}

// A ray that starts inside a box or sphere does not hit it, and terrain is hit from above but not
// from below. SphereDiagonal starts 3 * sqrt 2 from the centre and stops one radius short of it.
// The field rays aim at samples, cell edges and diagonals as well as cell interiors, because those
// borders are where a hit could slip between two triangles.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    testing::Values(
        RayCase{"NearerOfTwoBoxesPastATrigger", {0, 0, 0}, {0, 0, 1}, kInf, Target::Near, 9.0f, {0, 0, -1}},
        RayCase{"FromBehind", {0, 0, 30}, {0, 0, -1}, kInf, Target::Far, 9.0f, {0, 0, 1}},
        RayCase{"UnnormalisedDirection", {0, 0, 0}, {0, 0, 5}, kInf, Target::Near, 9.0f, {0, 0, -1}},
        RayCase{"BoxFromAbove", {0.5f, 10, 10.5f}, {0, -1, 0}, kInf, Target::Near, 9.0f, {0, 1, 0}},
        RayCase{"StartingInsideABoxSkipsIt", {0, 0, 10}, {0, 0, 1}, kInf, Target::Far, 9.0f, {0, 0, -1}},
        RayCase{"WithinMaxDistance", {0, 0, 0}, {0, 0, 1}, 9.01f, Target::Near, 9.0f, {0, 0, -1}},
        RayCase{"BeyondMaxDistance", {0, 0, 0}, {0, 0, 1}, 8.99f, Target::None, 0, {}},
        RayCase{"Sphere", {10, 0, -5}, {0, 0, 1}, kInf, Target::Ball, 4.0f, {0, 0, -1}},
        // Off-centre by 0.6: enters at z = -sqrt(1 - 0.36) = -0.8.
        RayCase{"SphereOffCentre", {10.6f, 0, -5}, {0, 0, 1}, kInf, Target::Ball, 4.2f, {0.6f, 0, -0.8f}},
        RayCase{"SphereDiagonal", {13, 3, 0}, {-1, -1, 0}, kInf, Target::Ball, 3.0f * kRoot2 - 1.0f,
                {kRoot2 / 2, kRoot2 / 2, 0}},
        RayCase{"StartingInsideASphere", {10, 0, 0}, {0, 1, 0}, kInf, Target::None, 0, {}},
        // The box turned 45 degrees shows an edge to -z; 0.3 m left of it the ray meets the face
        // whose normal is (-1, 0, -1) / sqrt 2, at z = 0.3 - sqrt 2.
        RayCase{"TurnedBoxFace", {-10.3f, 0, -5}, {0, 0, 1}, kInf, Target::Turned, 5.0f + 0.3f - kRoot2,
                {-kRoot2 / 2, 0, -kRoot2 / 2}},
        RayCase{"Miss", {0, 0, 0}, {0, 1, 0}, kInf, Target::None, 0, {}},
        RayCase{"ZeroDirection", {0, 0, 9}, {0, 0, 0}, kInf, Target::None, 0, {}},
        down("DownOnASample", 8.0f, 8.0f),
        down("DownBetweenSamples", 3.3f, 1.7f),
        down("DownOnADiagonal", 5.0f, 5.0f),
        down("DownOnACellEdge", 6.0f, 9.1f),
        down("DownNearTheFarCorner", 15.99f, 15.95f),
        down("DownOnTheFirstSample", 0.0f, 0.0f),
        RayCase{"DownBesideTheField", above(-0.5f, 4.0f), {0, -1, 0}, kInf, Target::None, 0, {}},
        RayCase{"DownShortOfTheGround", above(3.0f, 3.0f), {0, -1, 0}, 40.0f, Target::None, 0, {}},
        RayCase{"UpFromBelowTheGround", above(3.0f, 3.0f, -5.0f), {0, 1, 0}, kInf, Target::None, 0, {}},
        RayCase{"DownFromBelowTheGround", above(3.0f, 3.0f, -5.0f), {0, -1, 0}, kInf, Target::None, 0, {}},
        slanted("Slanted", above(1.0f, 2.0f, 15.0f), {1, -2, 0.5f}),
        slanted("SlantedBack", above(15.0f, 14.0f, 15.0f), {-0.7f, -1.0f, -1.1f}),
        // Level at 5 m from (1, 4): climbing the slope it meets the ground at x = 6.
        slanted("LevelIntoTheSlope", above(1.0f, 4.0f, 5.0f), {1, 0, 0}),
        RayCase{"LevelDownTheSlope", above(1.0f, 4.0f, 5.0f), {-1, 0, 0}, kInf, Target::None, 0, {}},
        RayCase{"AlmostDown", above(7.0f, 7.0f), {1e-4f, -1.0f, -2e-4f}, kInf, Target::Field,
                slopeDistance(above(7.0f, 7.0f), {1e-4f, -1.0f, -2e-4f}), kFieldNormal}),
    [](const testing::TestParamInfo<RayCase>& info) { return info.param.name; });

TEST(RaycastWorldTest, DisabledCollidersAndBodiesAreSkipped) {
    PhysicsWorld world;
    ColliderId near = world.createCollider({BoxShape{}}, kNone, {{0, 0, 5}});
    BodyId body = world.createBody({}, {{0, 0, 10}});
    ColliderId carried = world.createCollider({SphereShape{}}, body, {});
    ColliderId far = world.createCollider({BoxShape{}}, kNone, {{0, 0, 15}});
    // The result is read without a check, so this may be called just while something on the ray
    // can be hit.
    auto first = [&] { return world.raycast({0, 0, 0}, {0, 0, 1})->collider; };
    EXPECT_EQ(first(), near);
    world.setColliderEnabled(near, false);
    EXPECT_EQ(first(), carried);
    // Disabling the body takes its collider out of the query although the collider's own flag is
    // left alone.
    world.setBodyEnabled(body, false);
    EXPECT_EQ(first(), far);
    world.setBodyEnabled(body, true);
    world.setColliderTrigger(carried, true);
    EXPECT_EQ(first(), far);
    world.setColliderTrigger(carried, false);
    EXPECT_EQ(first(), carried);
    world.destroyBody(body);
    EXPECT_EQ(first(), far);
    // A sphere of negative radius is hit by nothing. The other colliders on the ray are disabled
    // or gone, so the query comes back empty.
    world.setColliderShape(far, SphereShape{-2.0f});
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}));
}

TEST(RaycastWorldTest, TurnedHeightFieldDown) {
    // A quarter turn about up: the field's x runs along world -z, its z along world x.
    PhysicsWorld world;
    glm::quat yaw = glm::angleAxis(kPi / 2, glm::vec3(0, 1, 0));
    world.createCollider({slopeField()}, kNone, {kFieldOrigin, yaw});
    // The points are far from x = z, so mixing up the axes would show: (3.3, 1.7) lies at 3.075,
    // while (1.7, 3.3) would give 2.675.
    for (glm::vec2 local : {glm::vec2(3.3f, 1.7f), glm::vec2(12.5f, 0.4f), glm::vec2(0.2f, 15.0f)}) {
        glm::vec3 spot = kFieldOrigin + yaw * glm::vec3(local.x, 0, local.y);
        auto hit = world.raycast(spot + glm::vec3(0, 50, 0), {0, -1, 0});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, fieldHeight(local.x, local.y), 1e-4f);
        EXPECT_NEAR(glm::distance(hit->normal, yaw * kFieldNormal), 0.0f, 1e-5f);
    }
}

// Any ray through a rough terrain against every triangle of it, tested one by one.
std::optional<float> bruteForce(const HeightFieldShape& f, glm::vec3 o, glm::vec3 d) {
    std::optional<float> best;
    // Uses the row-by-row sample order in the field's own frame, which equals the world frame here
    // because the test places the field without an offset or turn.
    auto vertex = [&](int x, int z) { return glm::vec3(x * f.spacingX, f.heights[z * f.samplesX + x], z * f.spacingZ); };
    auto triangle = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        // Moller-Trumbore, counting only rays that come down onto the upper side.
        glm::vec3 e1 = b - a, e2 = c - a, n = glm::cross(e1, e2);
        if (n.y < 0) n = -n;
        // This also rejects rays parallel to the triangle. The determinant below equals the dot
        // product of n and d up to sign, so past this point it is not zero and can be inverted.
        if (glm::dot(n, d) >= 0) return;
        glm::vec3 p = glm::cross(d, e2);
        float det = glm::dot(e1, p), inv = 1.0f / det;
        glm::vec3 s = o - a;
        float u = glm::dot(s, p) * inv;
        glm::vec3 q = glm::cross(s, e1);
        float v = glm::dot(d, q) * inv, t = glm::dot(e2, q) * inv;
        // Points on an edge count as inside, so a ray through an edge shared by two triangles is
        // not lost between them. A negative t lies behind the origin.
        if (u < 0 || v < 0 || u + v > 1 || t < 0) return;
        if (!best || t < *best) best = t;
    };
    for (int z = 0; z + 1 < f.samplesZ; ++z) {
        for (int x = 0; x + 1 < f.samplesX; ++x) {
            // The cell is split along the diagonal from (x, z) to (x + 1, z + 1), and the height
            // field must use the same one. On rough ground the four corners are rarely in one
            // plane, so the other diagonal would give another surface.
            triangle(vertex(x, z), vertex(x + 1, z), vertex(x + 1, z + 1));
            triangle(vertex(x, z), vertex(x + 1, z + 1), vertex(x, z + 1));
        }
    }
    return best;
}

TEST(RaycastWorldTest, RoughTerrainMatchesEveryTriangle) {
    std::mt19937 rng(3);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    HeightFieldShape f{17, 13, 3.0f, 2.0f, {}};
    for (int i = 0; i < 17 * 13; ++i) f.heights.push_back(uniform(-4.0f, 6.0f));
    PhysicsWorld world;
    world.createCollider({f}, kNone, {});
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        // The terrain covers 48 x 24 m. Origins reach 5 m beyond its sides and may lie below the
        // surface, so rays that enter from the side or start underground are tried too.
        glm::vec3 o{uniform(-5, 53), uniform(-2, 15), uniform(-5, 29)};
        glm::vec3 d = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 0.2f), uniform(-1, 1)));
        std::optional<float> expected = bruteForce(f, o, d);
        std::optional<RayHit> hit = world.raycast(o, d);
        // Whether there is a hit must agree before distances are compared, since the next lines
        // read both results.
        ASSERT_EQ(hit.has_value(), expected.has_value()) << "ray " << i;
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(hit->distance, *expected, 1e-3f) << "ray " << i;
        EXPECT_GT(hit->normal.y, 0.0f);
    }
    // Agreement on misses alone would prove little, so a good share of the 400 rays has to land.
    EXPECT_GT(hits, 150);
}

}  // namespace
}  // namespace sky::physics
