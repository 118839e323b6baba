/*
 * Builds a terrain mesh from the red channel of a height map, once at start and again on request.
 * A build checks the map, fills the vertex, texture coordinate and index arrays, then passes them
 * to a new mesh that the object's renderer shares.
 */
#include "game/scenery/mesh_from_height_map.h"

#include "engine/mesh_renderer.h"
#include "engine/world.h"

namespace sky {

void MeshFromHeightMap::onStart() { BuildTerrain(); }

void MeshFromHeightMap::onUpdate() {
    if (!RebuildTerrain) return;
    // Cleared before the build, so one request gives one build even when the map is refused.
    RebuildTerrain = false;
    BuildTerrain();
}

void MeshFromHeightMap::BuildTerrain() {
    if (!HeightMap || HeightMap->empty()) return;
    const int W = HeightMap->width, H = HeightMap->height;
    const auto count = static_cast<size_t>(W) * static_cast<size_t>(H);
    // The loops below read one pixel for each of the W * H vertices, so a shorter array would be
    // read past its end. Returning here keeps the previous mesh.
    if (HeightMap->red.size() != count) {
        world().log().error("MeshFromHeightMap on '" + gameObject().path() + "': the height map has " +
                            std::to_string(HeightMap->red.size()) + " pixels, not " + std::to_string(count));
        return;
    }
    thisMesh = std::make_shared<Mesh>();
    verts.assign(count, Vec3(0.0f));
    uvs.assign(count, Vec2(0.0f));
    // Six indices per cell: a 3 by 3 map has 4 cells and 24 indices.
    tris.assign(static_cast<size_t>(W - 1) * static_cast<size_t>(H - 1) * 6, 0);
    VertCount = W * H;

    const Vec3 position = transform().position();
    const float X = position.x, Z = position.z;
    const std::vector<float>& pixels = HeightMap->red;
    for (int c = 0; c < W; ++c)
        for (int r = 0; r < H; ++r) {
            const size_t d = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(W);
            const float height = lerpf(0.0f, MaxHeight, pixels[d]);
            // On a 4 by 4 map at the origin, column 1 of row 2 is vertex 9 and lands at x = 0, z =
            // -1.
            verts[d] = Vec3(X - static_cast<float>(W) * 0.5f + static_cast<float>(r), height,
                            Z - static_cast<float>(H) * 0.5f + static_cast<float>(c));
            uvs[d] = Vec2(static_cast<float>(c) / static_cast<float>(W), static_cast<float>(r) / static_cast<float>(W));
        }
    for (int c = 0; c + 1 < W; ++c)
        for (int r = 0; r + 1 < H; ++r) {
            const int32_t d = c + r * W;
            // Cells are numbered in rows of W - 1, one less than the vertices, so base needs its
            // own stride.
            const size_t base = 6 * (static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(W - 1));
            // Both triangles share the diagonal from d to d + W + 1 and wind the same way. With W
            // = 4, cell (0, 0) gives 4, 0, 5 and 0, 1, 5.
            tris[base + 0] = d + W;
            tris[base + 1] = d;
            tris[base + 2] = d + W + 1;
            tris[base + 3] = d;
            tris[base + 4] = d + 1;
            tris[base + 5] = d + W + 1;
        }
    thisMesh->setVertices(verts);
    thisMesh->setUVs(uvs);
    thisMesh->setTriangles(tris);
    thisMesh->recalculateBounds();
    // Normals come from the vertices and triangles, so both must be set first.
    thisMesh->recalculateNormals();
    if (MeshRenderer* renderer = getComponent<MeshRenderer>()) renderer->sharedMesh = thisMesh;
}

}  // namespace sky
