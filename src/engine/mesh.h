#pragma once
// A triangle mesh built in code (the terrain): vertex positions, texture coordinates,
// triangles as 32-bit indices, then bounds and normals worked out from them. The renderer
// uploads it again whenever its version grows.
#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace sky {

struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

class Mesh {
public:
    // Each setter replaces what was there; triangles index the vertices set before them.
    void setVertices(std::vector<Vec3> vertices);
    void setUVs(std::vector<Vec2> uvs);
    // Indices outside the vertices, or a count that is not a multiple of 3, are refused
    // (false) and leave the mesh without triangles.
    bool setTriangles(std::vector<int32_t> triangles);
    void recalculateBounds();
    // Area-weighted vertex normals of the triangles; a vertex of no triangle points up.
    void recalculateNormals();

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec2>& uvs() const { return uvs_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const Bounds& bounds() const { return bounds_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    uint64_t version() const { return version_; }

private:
    std::vector<Vec3> vertices_;
    std::vector<Vec2> uvs_;
    std::vector<int32_t> triangles_;
    std::vector<Vec3> normals_;
    Bounds bounds_;
    uint64_t version_ = 0;
};

}  // namespace sky
