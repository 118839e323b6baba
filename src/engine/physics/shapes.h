#pragma once
// Collision shapes and the geometric tests on them: overlap tests (narrow phase) and ray
// tests, all on shapes already placed in world space. Free of any world state so they can be
// tested, and reused by tools, on their own.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <variant>
#include <vector>

namespace sky::physics {

struct BoxShape {
    glm::vec3 halfExtents{0.5f};
};

struct SphereShape {
    float radius = 0.5f;
};

// A terrain grid in the collider's local frame: sample (x, z) sits at
// (x * spacingX, heights[z * samplesX + x], z * spacingZ). Each cell is split into two
// triangles along the diagonal from sample (x, z) to (x + 1, z + 1). The terrain is solid
// below its surface, within the grid's footprint.
struct HeightFieldShape {
    int samplesX = 0, samplesZ = 0;
    float spacingX = 1.0f, spacingZ = 1.0f;
    std::vector<float> heights;
};

using Shape = std::variant<BoxShape, SphereShape, HeightFieldShape>;

// Why `shape` cannot be used (negative size, height field too small or with the wrong number
// of samples, non-finite values), or nullptr when it is fine. A world keeps a collider with
// such a shape but treats it as empty: it overlaps nothing and no ray hits it.
const char* shapeProblem(const Shape& shape);

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

inline bool overlaps(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

struct Box {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};  // columns: the world directions of the box's local x, y, z
    glm::vec3 half{0.0f};
};

// A height field placed in the world; `field` must be valid (see shapeProblem).
struct PlacedHeightField {
    const HeightFieldShape* field = nullptr;
    glm::vec3 origin{0.0f};                        // world position of sample (0, 0) at height 0
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};    // local to world
    float minHeight = 0.0f, maxHeight = 0.0f;      // over all samples
    bool upright = true;                           // rotation is the identity: skips transforms
};

Aabb aabbOf(const Sphere& s);
Aabb aabbOf(const Box& b);
Aabb aabbOf(const PlacedHeightField& h);

// Touching counts as overlapping everywhere.
bool overlaps(const Sphere& a, const Sphere& b);
bool overlaps(const Sphere& s, const Box& b);
bool overlaps(const Box& a, const Box& b);
bool overlaps(const Sphere& s, const PlacedHeightField& h);
bool overlaps(const Box& b, const PlacedHeightField& h);

// Surface of a height field in its local frame at (x, z), when inside the footprint.
struct SurfacePoint {
    float height;
    glm::vec3 normal;  // unit, pointing up
};
bool surfaceAt(const HeightFieldShape& field, float x, float z, SurfacePoint& out);

// `direction` must be unit length. A hit needs 0 <= distance <= maxDistance; a ray that starts
// inside a box or sphere does not hit it, and a height field is hit only on its upper side.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    float maxDistance = 0.0f;
};
struct ShapeHit {
    float distance;
    glm::vec3 normal;  // world space, unit
};
bool raycast(const Ray& ray, const Sphere& s, ShapeHit& hit);
bool raycast(const Ray& ray, const Box& b, ShapeHit& hit);
bool raycast(const Ray& ray, const PlacedHeightField& h, ShapeHit& hit);

// Whether the ray meets `box` (from outside or inside) within [0, maxDistance]; a cheap
// rejection before the exact tests. `inverseDirection` is 1 / direction per axis.
bool rayHitsAabb(const Ray& ray, const glm::vec3& inverseDirection, const Aabb& box);

}  // namespace sky::physics
