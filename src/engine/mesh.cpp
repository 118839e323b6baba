/*
 * Holds the geometry of a mesh built in code and derives bounds and normals from it on request.
 * Vertices go in first, because setTriangles checks its indices against them, and both recalculate
 * methods read whatever is stored when they are called. Each method here raises version_, even
 * when the triangles are refused.
 */
#include "engine/mesh.h"

namespace sky {

void Mesh::setVertices(std::vector<Vec3> vertices) {
    vertices_ = std::move(vertices);
    ++version_;
}

void Mesh::setUVs(std::vector<Vec2> uvs) {
    uvs_ = std::move(uvs);
    ++version_;
}

bool Mesh::setTriangles(std::vector<int32_t> triangles) {
    ++version_;
    const auto n = static_cast<int64_t>(vertices_.size());
    bool ok = triangles.size() % 3 == 0;
    for (size_t i = 0; ok && i < triangles.size(); ++i) ok = triangles[i] >= 0 && triangles[i] < n;
    if (!ok) {
        triangles_.clear();
        return false;
    }
    triangles_ = std::move(triangles);
    return true;
}

void Mesh::recalculateBounds() {
    ++version_;
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    bounds_.min = bounds_.max = vertices_[0];
    for (const Vec3& v : vertices_) {
        bounds_.min = glm::min(bounds_.min, v);
        bounds_.max = glm::max(bounds_.max, v);
    }
}

void Mesh::recalculateNormals() {
    ++version_;
    normals_.assign(vertices_.size(), Vec3(0.0f));
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const auto a = static_cast<size_t>(triangles_[t]), b = static_cast<size_t>(triangles_[t + 1]),
                   c = static_cast<size_t>(triangles_[t + 2]);
        // Clockwise seen from the front, as the engine's left-handed frame draws them.
        const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        // The cross product is as long as twice the triangle's area, so summing it unnormalised
        // gives larger triangles more weight.
        normals_[a] += n;
        normals_[b] += n;
        normals_[c] += n;
    }
    for (Vec3& n : normals_) {
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : kUp;
    }
}

}  // namespace sky
