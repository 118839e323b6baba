// The height-map terrain: the grid it builds from a map (rows on x, columns on z, the
// object's position added), the edge cases of its size, the rebuild on request, and the
// gameplay scene's drawn ground meeting its height-field collider.
#include <gtest/gtest.h>

#include "engine/mesh_renderer.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/scenery/mesh_from_height_map.h"
#include "game/scenery/propeller_spin.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Pixels are stored row by row, so column c of row r is at c + r * width. The list is not checked
// against the size, so callers must pass width * height values.
std::shared_ptr<HeightMap> mapOf(int width, int height, std::vector<float> red) {
    auto m = std::make_shared<HeightMap>();
    m->width = width;
    m->height = height;
    m->red = std::move(red);
    return m;
}

std::shared_ptr<HeightMap> flatMap(int width, int height, float red) {
    return mapOf(width, height, std::vector<float>(static_cast<size_t>(width * height), red));
}

struct Terrain : testing::Test {
    test::TestWorld w;
    GameObject* object = nullptr;
    MeshRenderer* renderer = nullptr;
    MeshFromHeightMap* terrain = nullptr;

    // The map, height and position are all set before the frame that builds the mesh. A later
    // change to them shows only after a rebuild is requested.
    void make(std::shared_ptr<HeightMap> map, Vec3 at = Vec3(0.0f), float maxHeight = 30.0f) {
        object = &w->createObject("Terrain");
        object->transform().setPosition(at);
        renderer = &object->addComponent<MeshRenderer>();
        terrain = &object->addComponent<MeshFromHeightMap>();
        terrain->HeightMap = std::move(map);
        terrain->MaxHeight = maxHeight;
        w->frame(1.0f / 60.0f);
    }
};

TEST_F(Terrain, WithoutAHeightMapTheObjectsMeshIsLeftAsItWas) {
    auto before = std::make_shared<Mesh>();
    object = &w->createObject("Terrain");
    renderer = &object->addComponent<MeshRenderer>();
    renderer->sharedMesh = before;
    terrain = &object->addComponent<MeshFromHeightMap>();
    w->frame(1.0f / 60.0f);
    // Even an explicit request must do nothing without a map, so the mesh assigned beforehand has
    // to survive both frames.
    terrain->RebuildTerrain = true;
    w->frame(1.0f / 60.0f);
    EXPECT_EQ(renderer->sharedMesh, before);
    EXPECT_EQ(terrain->mesh(), nullptr);
    EXPECT_EQ(terrain->VertCount, 0);
}

// A grid has (width - 1) * (height - 1) cells with six indices each, so 4 by 7 gives 3 * 6 * 6 =
// 108. A map one pixel wide or high still has vertices but no cells, hence no indices.
struct SizeCase {
    int width, height;
    size_t triangles;  // index count
};

// Deriving from the plain fixture lets the parameterised tests share its make() helper.
class TerrainSizes : public Terrain, public testing::WithParamInterface<SizeCase> {};

TEST_P(TerrainSizes, BuildsAVertexPerPixelAndTwoTrianglesPerCell) {
    const SizeCase c = GetParam();
    make(flatMap(c.width, c.height, 0.25f));
    ASSERT_NE(renderer->sharedMesh, nullptr);
    // Compares pointers: the renderer must hold the very mesh the terrain reports, not an equal
    // copy.
    EXPECT_EQ(renderer->sharedMesh, terrain->mesh());
    EXPECT_EQ(terrain->VertCount, c.width * c.height);
    EXPECT_EQ(renderer->sharedMesh->vertices().size(), static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(renderer->sharedMesh->uvs().size(), static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(renderer->sharedMesh->normals().size(), static_cast<size_t>(c.width * c.height));
    EXPECT_EQ(renderer->sharedMesh->triangles().size(), c.triangles);
}

INSTANTIATE_TEST_SUITE_P(Edges, TerrainSizes,
                         testing::Values(SizeCase{1, 1, 0}, SizeCase{1, 5, 0}, SizeCase{5, 1, 0}, SizeCase{2, 2, 6},
                                         SizeCase{3, 2, 12}, SizeCase{4, 7, 108}),
                         [](const auto& info) {
                             // Names each case by its size, such as 4x7, using only letters and
                             // digits because test names allow no other separators.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(Terrain, TwoByTwoAtHalfRedIsASquareAtHeightFifteen) {
    make(flatMap(2, 2, 0.5f));
    const Mesh& m = *renderer->sharedMesh;
    // Half red times a maximum of 30 gives 15. Positions start at minus half the size and step by
    // one, so two pixels cover -1 to 0 and the square is not centred on the origin. All the values
    // are exact in floating point, so they can be compared with equality.
    const std::vector<Vec3> expected = {{-1, 15, -1}, {-1, 15, 0}, {0, 15, -1}, {0, 15, 0}};
    ASSERT_EQ(m.vertices().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m.vertices()[i], expected[i]) << "vertex " << i;
    // Each cell's first triangle takes the next row's vertex, its own, then the diagonal one; the
    // second takes its own, its right neighbour and the diagonal.
    EXPECT_EQ(m.triangles(), (std::vector<int32_t>{2, 0, 3, 0, 1, 3}));
    EXPECT_EQ(m.bounds().min, Vec3(-1, 15, -1));
    EXPECT_EQ(m.bounds().max, Vec3(0, 15, 0));
    // Only the steepness is checked, so a normal pointing straight up or straight down passes.
    for (const Vec3& n : m.normals()) EXPECT_NEAR(std::abs(n.y), 1.0f, 1e-5f);
}

// An uneven map exposes swapped axes. The x offset is half the width, -1.5, although rows feed x,
// and the z offset is half the height, -1. Pixel 4, at row 1 and column 1, lands at (-0.5, 4, 0)
// with texture coordinates of one third each.
TEST_F(Terrain, RowsFeedXColumnsFeedZAndTextureCoordinatesUseTheWidth) {
    // 3 columns, 2 rows, every pixel its own height.
    make(mapOf(3, 2, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}), Vec3(0.0f), 10.0f);
    const Mesh& m = *renderer->sharedMesh;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const size_t d = static_cast<size_t>(c + r * 3);
            EXPECT_NEAR(m.vertices()[d].x, -1.5f + static_cast<float>(r), 1e-6f) << d;
            EXPECT_NEAR(m.vertices()[d].z, -1.0f + static_cast<float>(c), 1e-6f) << d;
            EXPECT_NEAR(m.vertices()[d].y, static_cast<float>(d), 1e-5f) << d;
            EXPECT_NEAR(m.uvs()[d].x, static_cast<float>(c) / 3.0f, 1e-6f) << d;
            EXPECT_NEAR(m.uvs()[d].y, static_cast<float>(r) / 3.0f, 1e-6f) << d;
        }
    EXPECT_EQ(m.triangles(), (std::vector<int32_t>{3, 0, 4, 0, 1, 4, 4, 1, 5, 1, 2, 5}));
}

TEST_F(Terrain, TheObjectsPositionIsAddedToTheVertices) {
    make(flatMap(2, 2, 0.5f), Vec3(10.0f, 5.0f, -20.0f));
    const Mesh& m = *renderer->sharedMesh;
    // Only x and z move: 10 - 1 = 9 and -20 - 1 = -21. The height stays 15 although the object
    // stands at y = 5.
    EXPECT_EQ(m.vertices()[0], Vec3(9, 15, -21));
    EXPECT_EQ(m.vertices()[3], Vec3(10, 15, -20));
}

TEST_F(Terrain, RebuildsOnTheFrameAfterItIsAskedAndOnlyThen) {
    make(flatMap(2, 2, 0.5f));
    // Holding this pointer keeps the old mesh alive, so a new mesh cannot reuse its address and
    // the later inequality is reliable.
    const auto first = renderer->sharedMesh;
    terrain->MaxHeight = 60.0f;
    w->frame(1.0f / 60.0f);
    EXPECT_EQ(renderer->sharedMesh, first);
    terrain->RebuildTerrain = true;
    w->frame(1.0f / 60.0f);
    EXPECT_FALSE(terrain->RebuildTerrain);
    ASSERT_NE(renderer->sharedMesh, first);
    // The rebuild picks up the changed maximum: 0.5 * 60 = 30.
    EXPECT_EQ(renderer->sharedMesh->vertices()[0].y, 30.0f);
}

TEST_F(Terrain, MapsOfMoreThanSixtyFiveThousandVerticesIndexThemAll) {
    make(flatMap(300, 300, 0.1f));
    const Mesh& m = *renderer->sharedMesh;
    EXPECT_EQ(terrain->VertCount, 90000);
    ASSERT_EQ(m.triangles().size(), 299u * 299u * 6u);
    // The last vertex must be reachable. A 16-bit index would wrap 89999 to 24463 and join the
    // wrong points.
    EXPECT_EQ(*std::max_element(m.triangles().begin(), m.triangles().end()), 89999);
}

// The propeller turns faster as the throttle opens, and not at all while the game is paused.
TEST(PropellerSpin, TurnsWithTheThrottle) {
    test::TestWorld w;
    GameObject& plane = w->createObject("Plane");
    auto& renderer = plane.addComponent<MeshRenderer>();
    auto& engine = plane.addComponent<AeroplaneController>();
    plane.addComponent<PropellerSpin>();
    w->frame(1.0f / 60.0f);
    // Returns the angle gained in one frame at the given throttle. A negative difference means the
    // angle wrapped past a full turn, so one turn is added back; this holds while a frame turns
    // less than one whole revolution.
    auto turnPerFrame = [&](float throttle) {
        engine.Throttle = throttle;
        const float before = renderer.spinAngle;
        w->frame(1.0f / 60.0f);
        float d = renderer.spinAngle - before;
        if (d < 0.0f) d += 6.28318530718f;
        return d;
    };
    const float idle = turnPerFrame(0.0f), half = turnPerFrame(0.5f), full = turnPerFrame(1.0f);
    // Closed throttle still turns the propeller four times a second, about 0.42 radians in a frame
    // of 1/60 s.
    EXPECT_NEAR(idle, 4.0f * 6.2831853f / 60.0f, 1e-3f);
    EXPECT_GT(half, idle * 2.0f);
    EXPECT_GT(full, half * 1.5f);
    // Full throttle is used for the paused check, so only the stopped clock can explain a zero
    // turn.
    w->time().timeScale = 0.0f;
    EXPECT_EQ(turnPerFrame(1.0f), 0.0f);
}

// The ground a player sees is the ground the plane hits: straight down from a handful of
// points, the drawn triangles and the collider's ray cast give the same height.
TEST(GameplayTerrain, DrawnGroundMeetsTheColliderEverywhere) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(0.1);
    GameObject* object = w->find("Terrain");
    ASSERT_NE(object, nullptr);
    auto* renderer = object->getComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->sharedMesh, nullptr);
    const Mesh& mesh = *renderer->sharedMesh;
    const glm::mat4 toWorld = object->transform().localToWorld();
    std::vector<Vec3> v;
    // Mesh vertices are in the object's space, while the ray cast works in world space, so they
    // are converted once before any comparison.
    for (const Vec3& p : mesh.vertices()) v.push_back(Vec3(toWorld * glm::vec4(p, 1.0f)));

    // Looks straight down for the first triangle whose x and z outline contains the point, then
    // blends its corner heights by their weights. It returns false and leaves the output alone
    // when no triangle covers the point.
    auto drawnHeight = [&](float x, float z, float& out) {
        const auto& t = mesh.triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const Vec3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])], c = v[static_cast<size_t>(t[i + 2])];
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            // This is twice the triangle's area seen from above. A value near zero means an
            // edge-on triangle, which covers no ground and would make the divisions below blow up.
            if (std::abs(d) < 1e-9f) continue;
            const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float l3 = 1.0f - l1 - l2;
            // Inside the triangle all three weights are at least zero. The small allowance keeps a
            // point on a shared edge from being rejected by both neighbours through rounding.
            if (l1 < -1e-5f || l2 < -1e-5f || l3 < -1e-5f) continue;
            out = l1 * a.y + l2 * b.y + l3 * c.y;
            return true;
        }
        return false;
    };
    // The second number of each pair is world z. The points mix round and fractional positions and
    // reach out to -2000, so the rim is tested too.
    const Vec2 points[] = {{0, 0}, {-1500, -1500}, {1234.5f, -321.25f}, {-777, 1600}, {1900, 1900}, {15.7f, 800.3f},
                           {-2000, 40}, {600, -1999}};
    for (const Vec2& p : points) {
        float drawn = 0.0f;
        ASSERT_TRUE(drawnHeight(p.x, p.y, drawn)) << "no drawn ground under " << p.x << ", " << p.y;
        auto hit = w->physics().raycast(Vec3(p.x, 500.0f, p.y), Vec3(0, -1, 0));
        ASSERT_TRUE(hit.has_value()) << "no collider under " << p.x << ", " << p.y;
        EXPECT_NEAR(hit->point.y, drawn, 0.02f) << "at " << p.x << ", " << p.y;
    }
    // And the ground is not flat there: the test would notice a mirrored map.
    float a = 0, b = 0;
    // These two points trade places if x and z are swapped or both are negated. Their heights must
    // differ by more than one unit, or such an error could go unnoticed.
    drawnHeight(-1500, 1500, a);
    drawnHeight(1500, -1500, b);
    EXPECT_GT(std::abs(a - b), 1.0f);
}

}  // namespace
}  // namespace sky
