#include "engine/physics/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sky::physics {
namespace {

constexpr float kPi = 3.14159265358979f;
const glm::vec3 kX{1.0f, 0.0f, 0.0f}, kY{0.0f, 1.0f, 0.0f}, kZ{0.0f, 0.0f, 1.0f};

Box box(glm::vec3 center, glm::vec3 half, glm::quat rotation = {1.0f, 0.0f, 0.0f, 0.0f}) {
    return {center, glm::mat3_cast(rotation), half};
}

glm::quat turn(float angle, glm::vec3 axis) { return glm::angleAxis(angle, axis); }

struct BoxPairCase {
    std::string name;
    Box a, b;
    bool overlap;
    bool aabbsOverlap;  // the case is only telling when the boxes' AABBs do overlap
};

class BoxBoxTest : public testing::TestWithParam<BoxPairCase> {};

TEST_P(BoxBoxTest, SeparatingAxes) {
    const BoxPairCase& c = GetParam();
    ASSERT_EQ(overlaps(aabbOf(c.a), aabbOf(c.b)), c.aabbsOverlap);
    EXPECT_EQ(overlaps(c.a, c.b), c.overlap);
    EXPECT_EQ(overlaps(c.b, c.a), c.overlap);
}

const float kRoot2 = std::sqrt(2.0f);

// Turns a box and its place about the origin: overlap does not change, the AABBs grow.
Box spun(const Box& b) {
    glm::quat g = turn(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    return {g * b.center, glm::mat3_cast(g) * b.axes, b.half};
}

// Two unit cubes turned 45 degrees: the top of one is an edge along z at y = sqrt 2, the
// bottom of the other an edge along x. Only the cross product of those edges can separate
// them; spun, no world axis does either.
const Box kEdgeUp = spun(box({0.0f, 0.0f, 0.0f}, glm::vec3(1.0f), turn(kPi / 4, kZ)));
Box edgeDown(float y) { return spun(box({0.0f, y, 0.0f}, glm::vec3(1.0f), turn(kPi / 4, kX))); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxBoxTest,
    testing::Values(
        BoxPairCase{"SameCentre", box({0, 0, 0}, {1, 2, 3}), box({0, 0, 0}, {0.1f, 0.1f, 0.1f}), true, true},
        BoxPairCase{"ApartOnX", box({0, 0, 0}, glm::vec3(1)), box({2.1f, 0, 0}, glm::vec3(1)), false, false},
        BoxPairCase{"FacesTouching", box({0, 0, 0}, glm::vec3(1)), box({2.0f, 0.5f, 0}, glm::vec3(1)), true, true},
        BoxPairCase{"TurnedApartOnDiagonal", box({0, 0, 0}, glm::vec3(1), turn(kPi / 4, kY)),
                    box({2.3f, 0, 2.3f}, glm::vec3(1), turn(kPi / 4, kY)), false, true},
        BoxPairCase{"TurnedCloseOnDiagonal", box({0, 0, 0}, glm::vec3(1), turn(kPi / 4, kY)),
                    box({1.3f, 0, 1.3f}, glm::vec3(1), turn(kPi / 4, kY)), true, true},
        BoxPairCase{"EdgeIntoFace", box({0, 0, 0}, glm::vec3(1)),
                    box({0, 1.0f + kRoot2 * 0.95f, 0}, glm::vec3(1), turn(kPi / 4, kZ)), true, true},
        BoxPairCase{"EdgeAboveFace", box({0, 0, 0}, glm::vec3(1)),
                    box({0, 1.0f + kRoot2 * 1.05f, 0}, glm::vec3(1), turn(kPi / 4, kZ)), false, false},
        BoxPairCase{"CrossedEdgesApart", kEdgeUp, edgeDown(2.0f * kRoot2 + 0.1f), false, true},
        BoxPairCase{"CrossedEdgesCutting", kEdgeUp, edgeDown(2.0f * kRoot2 - 0.1f), true, true}),
    [](const testing::TestParamInfo<BoxPairCase>& info) { return info.param.name; });

TEST(SphereOverlapTest, SpheresTouchAtTheSumOfRadii) {
    EXPECT_TRUE(overlaps(Sphere{{0, 0, 0}, 1.0f}, Sphere{{0, 1.5f, 0}, 0.5f}));
    EXPECT_FALSE(overlaps(Sphere{{0, 0, 0}, 1.0f}, Sphere{{0, 1.51f, 0}, 0.5f}));
}

TEST(SphereOverlapTest, SphereNearABoxCornerUsesTheTrueDistance) {
    Box b = box({0, 0, 0}, glm::vec3(1));
    glm::vec3 diagonal = glm::normalize(glm::vec3(1, 1, 1));
    // The sphere's AABB overlaps the box in both cases; only the corner distance decides.
    EXPECT_FALSE(overlaps(Sphere{glm::vec3(1) + diagonal * 0.55f, 0.5f}, b));
    EXPECT_TRUE(overlaps(Sphere{glm::vec3(1) + diagonal * 0.45f, 0.5f}, b));
    // Turned 45 degrees about y, the box's corner along +x sits at x = sqrt 2.
    Box turned = box({0, 0, 0}, glm::vec3(1), turn(kPi / 4, kY));
    EXPECT_TRUE(overlaps(Sphere{{kRoot2 + 0.45f, 0, 0}, 0.5f}, turned));
    EXPECT_FALSE(overlaps(Sphere{{kRoot2 + 0.55f, 0, 0}, 0.5f}, turned));
    EXPECT_TRUE(overlaps(Sphere{{0.2f, 0.1f, 0.0f}, 0.1f}, turned));  // wholly inside
}

// A plane-shaped terrain, so any point of its surface has a known height:
// y = 0.5 x + 0.25 z in the field's frame, 2 m between samples, 5 x 5 samples.
constexpr float kSlopeX = 0.5f, kSlopeZ = 0.25f;
HeightFieldShape slopeField() {
    HeightFieldShape f;
    f.samplesX = f.samplesZ = 5;
    f.spacingX = f.spacingZ = 2.0f;
    for (int z = 0; z < 5; ++z) {
        for (int x = 0; x < 5; ++x) f.heights.push_back(kSlopeX * 2.0f * x + kSlopeZ * 2.0f * z);
    }
    return f;
}

PlacedHeightField place(const HeightFieldShape& f, glm::vec3 origin, glm::quat rotation = {1, 0, 0, 0}) {
    return {&f, origin, rotation, 0.0f, kSlopeX * 8.0f + kSlopeZ * 8.0f, rotation == glm::quat(1, 0, 0, 0)};
}

float slopeHeight(float x, float z) { return kSlopeX * x + kSlopeZ * z; }

// Perpendicular distance from the slope per metre of height above it.
const float kSlopeCos = 1.0f / std::sqrt(1.0f + kSlopeX * kSlopeX + kSlopeZ * kSlopeZ);

struct FieldCase {
    std::string name;
    float x, z;         // field frame, between samples
    float clearance;    // height of the shape's centre above the surface
    bool sphere;        // else a unit cube (half extents 0.5)
    bool overlap;
};

class HeightFieldOverlapTest : public testing::TestWithParam<FieldCase> {};

TEST_P(HeightFieldOverlapTest, SolidBelowTheTriangles) {
    const FieldCase& c = GetParam();
    HeightFieldShape f = slopeField();
    glm::vec3 origin{10.0f, -3.0f, -5.0f};
    for (glm::quat yaw : {glm::quat(1, 0, 0, 0), turn(kPi / 2, kY)}) {
        PlacedHeightField field = place(f, origin, yaw);
        glm::vec3 local{c.x, slopeHeight(c.x, c.z) + c.clearance, c.z};
        glm::vec3 world = origin + yaw * local;
        bool result = c.sphere ? overlaps(Sphere{world, 0.5f}, field)
                               : overlaps(box(world, glm::vec3(0.5f), yaw), field);
        EXPECT_EQ(result, c.overlap) << (yaw.w == 1.0f ? "upright" : "turned");
    }
}

// A sphere of radius 0.5 clears the slope when its perpendicular distance exceeds 0.5, that is
// 0.5 / kSlopeCos = 0.573 m of height. A unit cube first touches with its bottom corner on the
// uphill side: 0.5 m below its centre, where the surface is (0.5 + 0.25) * 0.5 m higher.
const float kSphereClear = 0.5f / kSlopeCos;
constexpr float kCubeClear = 0.5f + (kSlopeX + kSlopeZ) * 0.5f;

INSTANTIATE_TEST_SUITE_P(
    Cases, HeightFieldOverlapTest,
    testing::Values(FieldCase{"SphereJustAbove", 3.0f, 1.0f, kSphereClear + 0.02f, true, false},
                    FieldCase{"SphereCloserThanItsRadiusAlongTheNormal", 3.0f, 1.0f, kSphereClear - 0.02f, true, true},
                    FieldCase{"SphereCuttingBetweenSamples", 5.3f, 6.7f, 0.1f, true, true},
                    FieldCase{"SphereWhollyBelow", 3.3f, 4.1f, -5.0f, true, true},
                    FieldCase{"SphereBesideTheGrid", -1.0f, 3.0f, 0.0f, true, false},
                    FieldCase{"SphereOverTheFarCorner", 8.0f, 8.0f, kSphereClear + 0.02f, true, false},
                    FieldCase{"CubeCornerClear", 3.0f, 1.0f, kCubeClear + 0.02f, false, false},
                    FieldCase{"CubeCornerDipping", 3.0f, 1.0f, kCubeClear - 0.02f, false, true},
                    FieldCase{"CubeWhollyBelow", 6.2f, 2.9f, -4.0f, false, true},
                    FieldCase{"CubeFarAbove", 6.2f, 2.9f, 30.0f, false, false}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(HeightFieldOverlapTest, SphereBesideTheEdgeMeetsTheSolidWall) {
    HeightFieldShape f = slopeField();
    PlacedHeightField field = place(f, {0, 0, 0});
    // Centre 0.3 m past the x = 0 edge and far below the surface: the sphere reaches into the solid.
    EXPECT_TRUE(overlaps(Sphere{{-0.3f, -10.0f, 4.0f}, 0.5f}, field));
    EXPECT_FALSE(overlaps(Sphere{{-0.6f, -10.0f, 4.0f}, 0.5f}, field));
}

TEST(HeightFieldOverlapTest, BoxAcrossARidgeWithEveryCornerClear) {
    // A ridge along z at x = 1, 2 m high; the box lies across it along x, its corners and
    // centre above the surface: only its faces against the triangles can tell.
    HeightFieldShape f{3, 3, 1.0f, 1.0f, {0, 2, 0, 0, 2, 0, 0, 2, 0}};
    PlacedHeightField field{&f, {0, 0, 0}, {1, 0, 0, 0}, 0.0f, 2.0f, true};
    EXPECT_TRUE(overlaps(box({1.0f, 2.05f, 1.0f}, {0.9f, 0.1f, 0.3f}), field));
    EXPECT_FALSE(overlaps(box({1.0f, 2.15f, 1.0f}, {0.9f, 0.1f, 0.3f}), field));
    // Turned about the ridge's direction the box still straddles it.
    EXPECT_TRUE(overlaps(box({1.0f, 2.05f, 1.0f}, {0.9f, 0.1f, 0.3f}, turn(0.1f, kZ)), field));
}

TEST(HeightFieldSurfaceTest, HeightAndNormalOfTheSlopeBetweenSamples) {
    HeightFieldShape f = slopeField();
    glm::vec3 normal = glm::normalize(glm::vec3(-kSlopeX, 1.0f, -kSlopeZ));
    for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(3.1f, 0.7f), glm::vec2(0.7f, 3.1f), glm::vec2(8, 8), glm::vec2(7.99f, 0)}) {
        SurfacePoint s;
        ASSERT_TRUE(surfaceAt(f, p.x, p.y, s));
        EXPECT_NEAR(s.height, slopeHeight(p.x, p.y), 1e-5f);
        EXPECT_NEAR(glm::distance(s.normal, normal), 0.0f, 1e-5f);
    }
    SurfacePoint s;
    EXPECT_FALSE(surfaceAt(f, -0.01f, 1.0f, s));
    EXPECT_FALSE(surfaceAt(f, 1.0f, 8.01f, s));
    EXPECT_FALSE(surfaceAt(f, std::nanf(""), 1.0f, s));
}

TEST(HeightFieldSurfaceTest, CellsSplitAlongTheirDiagonal) {
    // One cell with a single raised corner (1, 0): the triangle (0,0)-(1,0)-(1,1) carries it,
    // the other triangle stays flat.
    HeightFieldShape f{2, 2, 1.0f, 1.0f, {0.0f, 4.0f, 0.0f, 0.0f}};
    SurfacePoint s;
    ASSERT_TRUE(surfaceAt(f, 0.75f, 0.25f, s));
    EXPECT_NEAR(s.height, 2.0f, 1e-5f);  // 4 * (fx - fz)
    ASSERT_TRUE(surfaceAt(f, 0.25f, 0.75f, s));
    EXPECT_NEAR(s.height, 0.0f, 1e-6f);
}

TEST(ShapeProblemTest, NamesUnusableShapes) {
    EXPECT_EQ(shapeProblem(BoxShape{}), nullptr);
    EXPECT_EQ(shapeProblem(SphereShape{}), nullptr);
    EXPECT_EQ(shapeProblem(slopeField()), nullptr);
    EXPECT_NE(shapeProblem(BoxShape{{1.0f, -1.0f, 1.0f}}), nullptr);
    EXPECT_NE(shapeProblem(BoxShape{{1.0f, std::nanf(""), 1.0f}}), nullptr);
    EXPECT_NE(shapeProblem(SphereShape{-0.1f}), nullptr);
    EXPECT_NE(shapeProblem(SphereShape{INFINITY}), nullptr);
    HeightFieldShape f = slopeField();
    f.heights.pop_back();
    EXPECT_NE(shapeProblem(f), nullptr);
    f = slopeField();
    f.spacingZ = 0.0f;
    EXPECT_NE(shapeProblem(f), nullptr);
    f = slopeField();
    f.heights[7] = INFINITY;
    EXPECT_NE(shapeProblem(f), nullptr);
    EXPECT_NE(shapeProblem(HeightFieldShape{1, 1, 1.0f, 1.0f, {0.0f}}), nullptr);
    EXPECT_NE(shapeProblem(HeightFieldShape{}), nullptr);
}

}  // namespace
}  // namespace sky::physics
