/*
 * Turns shape descriptions and placed shapes into answers: whether a shape is usable, its world
 * bounds, whether two shapes overlap, and where a ray first enters one. No state is kept between
 * calls, so each result depends on the arguments alone. Box and height field tests move the other
 * shape or the ray into the local frame, where sizes are plain per-axis limits, and turn normals
 * back to world space at the end. Height field tests go from cheap to costly: overall bounds, then
 * the range of cells below the shape or ray, then the two triangles of each cell. They index
 * samples without further checks, so a field must have passed shapeProblem first.
 */
#include "engine/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sky::physics {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Slack in cell fractions so that a ray through a seam between two triangles hits one of them.
constexpr float kSeamTolerance = 1e-5f;
// Added to |cos| between box axes so near-parallel edges do not yield a degenerate axis.
constexpr float kParallelSlack = 1e-6f;

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Taking absolute values per entry gives the matrix that maps half sizes to the half size of the
// enclosing axis-aligned box.
glm::mat3 absolute(const glm::mat3& m) {
    return glm::mat3(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
}

// Each world extent sums what the three box axes contribute to it. A box with half size 1 turned
// 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x and z.
Aabb aabbOfOrientedBox(const glm::vec3& center, const glm::mat3& axes, const glm::vec3& half) {
    glm::vec3 extent = absolute(axes) * half;
    return {center - extent, center + extent};
}

// Rows run along x, so z is scaled by samplesX. The index is not checked; callers clamp cells to
// samples - 2 so that the + 1 neighbours exist.
float sample(const HeightFieldShape& f, int x, int z) {
    return f.heights[static_cast<size_t>(z) * static_cast<size_t>(f.samplesX) + static_cast<size_t>(x)];
}

// The heights at the four corners of cell (i, j).
struct Cell {
    float h00, h10, h01, h11;
    // Both triangles are flat, so the surface stays between the lowest and highest corner. That
    // lets callers skip a cell by height alone.
    float lowest() const { return std::min(std::min(h00, h10), std::min(h01, h11)); }
    float highest() const { return std::max(std::max(h00, h10), std::max(h01, h11)); }
};

Cell cellAt(const HeightFieldShape& f, int i, int j) {
    return {sample(f, i, j), sample(f, i + 1, j), sample(f, i, j + 1), sample(f, i + 1, j + 1)};
}

// Height gains across the cell along x and z (per whole cell) of its triangle `upper`
// (the one with fz > fx) or the other.
glm::vec2 triangleSlopes(const Cell& c, bool upper) {
    // Both triangles contain corners h00 and h11, so either plane can start from h00. With h00 =
    // 0, h10 = 1, h01 = 2, h11 = 4 the slopes are (2, 2) for upper and (1, 3) for the other; at fx
    // = fz = 0.5 both give height 2, so the surface has no step along the diagonal.
    return upper ? glm::vec2(c.h11 - c.h01, c.h01 - c.h00) : glm::vec2(c.h10 - c.h00, c.h11 - c.h10);
}

// Surface height in the field's frame, when (x, z) is inside the footprint.
bool heightAt(const HeightFieldShape& f, float x, float z, float& height, glm::vec2* slope = nullptr) {
    float fx = x / f.spacingX, fz = z / f.spacingZ;
    // Written as a negated conjunction so that NaN is rejected too. It must come before the casts
    // below, since converting an out-of-range float to int is undefined.
    if (!(fx >= 0.0f && fz >= 0.0f && fx <= static_cast<float>(f.samplesX - 1) &&
          fz <= static_cast<float>(f.samplesZ - 1))) {
        return false;
    }
    // The far edge belongs to the last cell. With 3 samples and spacing 2, x = 4 gives fx = 2, i
    // is held to 1, and the fraction left is 1 rather than a read past the grid.
    int i = std::min(static_cast<int>(fx), f.samplesX - 2), j = std::min(static_cast<int>(fz), f.samplesZ - 2);
    fx -= static_cast<float>(i);
    fz -= static_cast<float>(j);
    Cell c = cellAt(f, i, j);
    glm::vec2 s = triangleSlopes(c, fz > fx);
    height = c.h00 + s.x * fx + s.y * fz;
    if (slope) *slope = s;
    return true;
}

// The highest sample of cells [i0, i1] x [j0, j1].
float highestSample(const HeightFieldShape& f, int i0, int i1, int j0, int j1) {
    float highest = -kInfinity;
    // A cell range has one more row and column of samples than of cells, hence the + 1 on both
    // limits. It stays in the grid because cellRange stops at samples - 2.
    for (int j = j0; j <= j1 + 1; ++j) {
        for (int i = i0; i <= i1 + 1; ++i) highest = std::max(highest, sample(f, i, j));
    }
    return highest;
}

// Cells [first, last] along one axis that cover [lo, hi]; false when that misses the grid.
bool cellRange(float lo, float hi, int samples, float spacing, int& first, int& last) {
    float extent = static_cast<float>(samples - 1) * spacing;
    if (!(hi >= 0.0f && lo <= extent)) return false;  // also rejects NaN
    // Clamping to the grid before dividing keeps the casts in range. With 4 samples and spacing 2
    // the extent is 6, so [3, 9] yields cells 1 to 2: 9 is cut to 6, which would be cell 3, and is
    // then held to 2.
    first = std::min(static_cast<int>(std::max(lo, 0.0f) / spacing), samples - 2);
    last = std::min(static_cast<int>(std::min(hi, extent) / spacing), samples - 2);
    return true;
}

glm::vec3 pointToLocal(const PlacedHeightField& h, const glm::vec3& p) {
    glm::vec3 d = p - h.origin;
    // The conjugate undoes the rotation only if the quaternion has unit length. Points need the
    // origin subtracted first; directions, below, are just rotated.
    return h.upright ? d : glm::conjugate(h.rotation) * d;
}
glm::vec3 directionToLocal(const PlacedHeightField& h, const glm::vec3& d) {
    return h.upright ? d : glm::conjugate(h.rotation) * d;
}
glm::vec3 directionToWorld(const PlacedHeightField& h, const glm::vec3& d) {
    return h.upright ? d : h.rotation * d;
}

glm::vec3 closestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    // Walks the Voronoi regions of the vertices and edges; the interior is what is left.
    glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    // Both projections being non-positive means p lies behind a along both edges, so a is nearest.
    // The tests for b and c repeat this from their own corners.
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    glm::vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, and vb and va below, are proportional to the barycentric weights of c, b and a. A weight
    // that is not positive puts the projection of p on or beyond the opposite edge, and the two
    // sign checks confirm that it falls between that edge's ends.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    glm::vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // All three weights are positive here, so dividing by their sum gives the point of the plane
    // directly nearest to p. Height field triangles have positive area because the spacing is
    // positive, which keeps the sum above zero.
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Separating-axis test of a triangle against the box [-half, half].
bool triangleOverlapsBox(const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2, const glm::vec3& half) {
    // The box's own face normals come first, as they need no more than a comparison of
    // coordinates. The vertices must already be in the box's frame, relative to its centre.
    for (int k = 0; k < 3; ++k) {
        if (std::min({v0[k], v1[k], v2[k]}) > half[k] || std::max({v0[k], v1[k], v2[k]}) < -half[k]) return false;
    }
    auto separates = [&](const glm::vec3& axis) {
        float p0 = glm::dot(axis, v0), p1 = glm::dot(axis, v1), p2 = glm::dot(axis, v2);
        // Projected radius of the box: the farthest any corner reaches along the axis. The axis
        // need not be unit length, since both sides of the comparison scale with it.
        float r = glm::dot(half, glm::abs(axis));
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    glm::vec3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    if (separates(glm::cross(edges[0], edges[1]))) return false;
    for (const glm::vec3& e : edges) {
        // These are the cross products of the x, y and z axes with the edge, written out. An edge
        // parallel to a box axis gives a zero vector, for which both sides are 0 and the strict
        // comparison reports no separation.
        if (separates({0.0f, -e.z, e.y}) || separates({e.z, 0.0f, -e.x}) || separates({-e.y, e.x, 0.0f})) return false;
    }
    return true;
}

// Clips the ray to [lo, hi] on every axis; t0..t1 is narrowed to the part inside.
bool clipToBounds(const glm::vec3& o, const glm::vec3& d, const glm::vec3& lo, const glm::vec3& hi, float& t0, float& t1) {
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to a slab has no crossing distance, and dividing would give infinity or
        // NaN. It is either between the two planes for its whole length or misses the bounds.
        if (d[k] == 0.0f) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        float a = (lo[k] - o[k]) * inv, b = (hi[k] - o[k]) * inv;
        if (a > b) std::swap(a, b);
        // The caller sets the starting interval in t0 and t1, and each axis can only shrink it. An
        // empty interval means the ray leaves one slab before it enters another.
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (!(t0 <= t1)) return false;
    }
    return true;
}

// The nearer hit of the ray (local frame) with the two triangles of cell (i, j), from above.
bool raycastCell(const HeightFieldShape& f, int i, int j, const glm::vec3& o, const glm::vec3& d, float maxDistance,
                 float& distance, glm::vec3& normal) {
    Cell c = cellAt(f, i, j);
    float x0 = static_cast<float>(i) * f.spacingX, z0 = static_cast<float>(j) * f.spacingZ;
    bool found = false;
    for (bool upper : {false, true}) {
        glm::vec2 slope = triangleSlopes(c, upper);
        // Plane through sample (i, j): y = h00 + a (x - x0) + b (z - z0).
        float a = slope.x / f.spacingX, b = slope.y / f.spacingZ;
        // Unnormalised upward normal of the plane. Its y of 1 makes the division by `facing` below
        // give the ray distance directly, so it is normalised only once a hit is accepted.
        glm::vec3 n{-a, 1.0f, -b};
        float facing = glm::dot(d, n);
        if (!(facing < 0.0f)) continue;  // parallel, or reaching the surface from below
        float t = (c.h00 + a * (o.x - x0) + b * (o.z - z0) - o.y) / facing;
        // `distance` has no meaning until something was found, so `found` has to be tested before
        // comparing with it. On a miss the outputs are left untouched.
        if (!(t >= 0.0f && t <= maxDistance) || (found && t >= distance)) continue;
        float fx = (o.x + d.x * t - x0) / f.spacingX, fz = (o.z + d.z * t - z0) / f.spacingZ;
        bool inCell = fx >= -kSeamTolerance && fz >= -kSeamTolerance && fx <= 1.0f + kSeamTolerance &&
                      fz <= 1.0f + kSeamTolerance;
        // The plane hit has to lie on this triangle's side of the diagonal. The tolerance lets
        // both triangles claim a hit on the seam; the nearer one is kept.
        bool inTriangle = upper ? fz >= fx - kSeamTolerance : fx >= fz - kSeamTolerance;
        if (!inCell || !inTriangle) continue;
        found = true;
        distance = t;
        normal = glm::normalize(n);
    }
    return found;
}

}  // namespace

// Checks run in an order that lets later ones rely on earlier ones, and return the first problem.
// Zero sizes are accepted, so the tests below must cope with a box of no thickness and a sphere of
// radius 0.
const char* shapeProblem(const Shape& shape) {
    if (const auto* box = std::get_if<BoxShape>(&shape)) {
        if (!finite(box->halfExtents)) return "box half extents are not finite";
        if (box->halfExtents.x < 0.0f || box->halfExtents.y < 0.0f || box->halfExtents.z < 0.0f) {
            return "box half extents are negative";
        }
        return nullptr;
    }
    if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
        if (!(std::isfinite(sphere->radius) && sphere->radius >= 0.0f)) return "sphere radius is negative or not finite";
        return nullptr;
    }
    // What is neither a box nor a sphere is taken to be a height field. std::get throws for
    // another alternative, so a new shape type needs its own branch above.
    const auto& field = std::get<HeightFieldShape>(shape);
    if (field.samplesX < 2 || field.samplesZ < 2) return "height field needs at least 2 x 2 samples";
    // Multiplied as 64-bit values because the product can exceed an int: 70000 x 70000 is 4.9
    // billion.
    if (static_cast<int64_t>(field.samplesX) * field.samplesZ != static_cast<int64_t>(field.heights.size())) {
        return "height field sample count does not match samplesX * samplesZ";
    }
    if (!(std::isfinite(field.spacingX) && std::isfinite(field.spacingZ) && field.spacingX > 0.0f &&
          field.spacingZ > 0.0f)) {
        return "height field spacing is not a positive number";
    }
    for (float h : field.heights) {
        if (!std::isfinite(h)) return "height field has a height that is not finite";
    }
    return nullptr;
}

Aabb aabbOf(const Sphere& s) { return {s.center - glm::vec3(s.radius), s.center + glm::vec3(s.radius)}; }

Aabb aabbOf(const Box& b) { return aabbOfOrientedBox(b.center, b.axes, b.half); }

Aabb aabbOf(const PlacedHeightField& h) {
    const HeightFieldShape& f = *h.field;
    // The field's origin is a corner in x and z, not its middle, so the centre lies half the
    // footprint away. With 5 samples and spacing 2 the footprint is 8 long, and both the half size
    // and the local centre are 4.
    glm::vec3 half{0.5f * static_cast<float>(f.samplesX - 1) * f.spacingX, 0.5f * (h.maxHeight - h.minHeight),
                   0.5f * static_cast<float>(f.samplesZ - 1) * f.spacingZ};
    glm::vec3 localCenter{half.x, 0.5f * (h.maxHeight + h.minHeight), half.z};
    return aabbOfOrientedBox(h.origin + directionToWorld(h, localCenter), glm::mat3_cast(h.rotation), half);
}

bool overlaps(const Sphere& a, const Sphere& b) {
    glm::vec3 d = a.center - b.center;
    float r = a.radius + b.radius;
    // Compares squares to avoid a square root. Centres 3 apart with radii 1 and 2 give 9 <= 9,
    // which is a touch and counts.
    return glm::dot(d, d) <= r * r;
}

bool overlaps(const Sphere& s, const Box& b) {
    glm::vec3 local = glm::transpose(b.axes) * (s.center - b.center);
    // Clamping gives the box point nearest to the centre, so this is the gap between them, and
    // zero when the centre is inside. With half size 1 and a local centre of (3, 0, 0) it is (2,
    // 0, 0), so a radius of 2 or more overlaps.
    glm::vec3 outside = local - glm::clamp(local, -b.half, b.half);
    return glm::dot(outside, outside) <= s.radius * s.radius;
}

bool overlaps(const Box& a, const Box& b) {
    // Separating axes: the 3 face normals of each box and the 9 cross products of their edges,
    // all expressed in a's frame.
    glm::mat3 r, absR;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // glm indexes by column first, so the entry for a's axis i and b's axis j is stored at
            // [j][i]. The R and A helpers below restore the usual (i, j) order.
            r[j][i] = glm::dot(a.axes[i], b.axes[j]);
            // When two edges are parallel their cross product vanishes and both sides of the edge
            // test are near zero, where rounding could fake a gap. The slack tips such cases
            // towards overlap, at the price of slightly larger projected boxes.
            absR[j][i] = std::abs(r[j][i]) + kParallelSlack;
        }
    }
    glm::vec3 t = glm::transpose(a.axes) * (b.center - a.center);
    auto R = [&](int i, int j) { return r[j][i]; };
    auto A = [&](int i, int j) { return absR[j][i]; };
    // Along one of a's face normals, a reaches exactly its half size and b the sum of its three
    // projected half sizes. A centre distance beyond both together proves a gap.
    for (int i = 0; i < 3; ++i) {
        float rb = b.half[0] * A(i, 0) + b.half[1] * A(i, 1) + b.half[2] * A(i, 2);
        if (std::abs(t[i]) > a.half[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = a.half[0] * A(0, j) + a.half[1] * A(1, j) + a.half[2] * A(2, j);
        float d = t[0] * R(0, j) + t[1] * R(1, j) + t[2] * R(2, j);
        if (std::abs(d) > ra + b.half[j]) return false;
    }
    // The axis is a's edge i crossed with b's edge j. Neither box extends along it through its own
    // edge direction, so each radius has just two terms, from the other two axes.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a.half[i1] * A(i2, j) + a.half[i2] * A(i1, j);
            float rb = b.half[j1] * A(i, j2) + b.half[j2] * A(i, j1);
            if (std::abs(t[i2] * R(i1, j) - t[i1] * R(i2, j)) > ra + rb) return false;
        }
    }
    return true;
}

bool surfaceAt(const HeightFieldShape& f, float x, float z, SurfacePoint& out) {
    glm::vec2 slope;
    if (!heightAt(f, x, z, out.height, &slope)) return false;
    // The slopes are height gains per whole cell, so they are divided by the spacing to get real
    // gradients. A gain of 1 over a spacing of 2 tilts the normal by -0.5 against its y of 1.
    out.normal = glm::normalize(glm::vec3(-slope.x / f.spacingX, 1.0f, -slope.y / f.spacingZ));
    return true;
}

bool overlaps(const Sphere& s, const PlacedHeightField& h) {
    const HeightFieldShape& f = *h.field;
    glm::vec3 c = pointToLocal(h, s.center);
    float r = s.radius;
    // There is deliberately no matching test against minHeight: the terrain is solid all the way
    // down, so a sphere far below the lowest sample still overlaps.
    if (!(c.y - r <= h.maxHeight)) return false;
    int i0, i1, j0, j1;
    if (!cellRange(c.x - r, c.x + r, f.samplesX, f.spacingX, i0, i1) ||
        !cellRange(c.z - r, c.z + r, f.samplesZ, f.spacingZ, j0, j1)) {
        return false;
    }
    // A tighter form of the maxHeight test, using just the samples near the sphere, so a distant
    // peak does not force the triangle tests.
    if (c.y - r > highestSample(f, i0, i1, j0, j1)) return false;
    // Wholly under the surface, the sphere meets no triangle but is inside the solid.
    float height;
    if (heightAt(f, c.x, c.z, height)) {
        if (c.y <= height) return true;
    } else {
        // Centre beside the grid: the solid's side wall under the edge counts too.
        float qx = std::clamp(c.x, 0.0f, static_cast<float>(f.samplesX - 1) * f.spacingX);
        float qz = std::clamp(c.z, 0.0f, static_cast<float>(f.samplesZ - 1) * f.spacingZ);
        float dx = c.x - qx, dz = c.z - qz;
        if (heightAt(f, qx, qz, height) && c.y <= height && dx * dx + dz * dz <= r * r) return true;
    }
    float r2 = r * r;
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            Cell cell = cellAt(f, i, j);
            // A sphere entirely below a cell's corners cannot touch its triangles, and the solid
            // below them was already dealt with above.
            if (c.y - r > cell.highest() || c.y + r < cell.lowest()) continue;
            float x0 = static_cast<float>(i) * f.spacingX, x1 = x0 + f.spacingX;
            float z0 = static_cast<float>(j) * f.spacingZ, z1 = z0 + f.spacingZ;
            // The triangles have to share the diagonal p00 to p11 that triangleSlopes uses, or
            // this test and heightAt would describe different surfaces.
            glm::vec3 p00{x0, cell.h00, z0}, p10{x1, cell.h10, z0}, p01{x0, cell.h01, z1}, p11{x1, cell.h11, z1};
            glm::vec3 d = c - closestPointOnTriangle(c, p00, p10, p11);
            if (glm::dot(d, d) <= r2) return true;
            d = c - closestPointOnTriangle(c, p00, p11, p01);
            if (glm::dot(d, d) <= r2) return true;
        }
    }
    return false;
}

bool overlaps(const Box& b, const PlacedHeightField& h) {
    const HeightFieldShape& f = *h.field;
    glm::vec3 c = pointToLocal(h, b.center);
    // Columns become the box's axes as seen from the field, so that the cell lookup and the corner
    // heights can work in grid coordinates.
    glm::mat3 axes = h.upright ? b.axes : glm::mat3_cast(glm::conjugate(h.rotation)) * b.axes;
    glm::vec3 extent = absolute(axes) * b.half;
    if (!(c.y - extent.y <= h.maxHeight)) return false;
    int i0, i1, j0, j1;
    if (!cellRange(c.x - extent.x, c.x + extent.x, f.samplesX, f.spacingX, i0, i1) ||
        !cellRange(c.z - extent.z, c.z + extent.z, f.samplesZ, f.spacingZ, j0, j1)) {
        return false;
    }
    if (c.y - extent.y > highestSample(f, i0, i1, j0, j1)) return false;
    // Wholly under the surface, the box meets no triangle: a corner or the centre below the
    // surface shows it is in the solid.
    float height;
    if (heightAt(f, c.x, c.z, height) && c.y <= height) return true;
    for (int k = 0; k < 8; ++k) {
        // The three bits of k pick the sign along each box axis: k = 5 is +x, -y, +z.
        glm::vec3 corner = c + axes[0] * ((k & 1) ? b.half.x : -b.half.x) + axes[1] * ((k & 2) ? b.half.y : -b.half.y) +
                           axes[2] * ((k & 4) ? b.half.z : -b.half.z);
        if (heightAt(f, corner.x, corner.z, height) && corner.y <= height) return true;
    }
    // triangleOverlapsBox expects the box centred at the origin and aligned to the axes, so each
    // vertex is shifted by c and then turned by this matrix.
    glm::mat3 toBox = glm::transpose(axes);
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            Cell cell = cellAt(f, i, j);
            if (c.y - extent.y > cell.highest() || c.y + extent.y < cell.lowest()) continue;
            float x0 = static_cast<float>(i) * f.spacingX, x1 = x0 + f.spacingX;
            float z0 = static_cast<float>(j) * f.spacingZ, z1 = z0 + f.spacingZ;
            glm::vec3 p00 = toBox * (glm::vec3(x0, cell.h00, z0) - c), p10 = toBox * (glm::vec3(x1, cell.h10, z0) - c);
            glm::vec3 p01 = toBox * (glm::vec3(x0, cell.h01, z1) - c), p11 = toBox * (glm::vec3(x1, cell.h11, z1) - c);
            if (triangleOverlapsBox(p00, p10, p11, b.half) || triangleOverlapsBox(p00, p11, p01, b.half)) return true;
        }
    }
    return false;
}

bool raycast(const Ray& ray, const Sphere& s, ShapeHit& hit) {
    glm::vec3 m = ray.origin - s.center;
    float c = glm::dot(m, m) - s.radius * s.radius;
    // c is the squared distance to the centre less the squared radius, so its sign tells inside
    // from outside. A start exactly on the surface gives 0 and goes on to be tested.
    if (c < 0.0f) return false;  // starts inside
    float b = glm::dot(m, ray.direction);
    if (b > 0.0f) return false;  // outside and heading away
    float disc = b * b - c;
    if (disc < 0.0f) return false;
    // The smaller root is the entry point; max removes a slightly negative rounding result. From 5
    // units away towards a sphere of radius 1, c = 24, b = -5 and disc = 1, so t = 5 - 1 = 4.
    float t = std::max(-b - std::sqrt(disc), 0.0f);
    if (t > ray.maxDistance) return false;
    hit.distance = t;
    // A sphere of radius 0 has no surface direction and would divide by zero, so the normal faces
    // back along the ray.
    hit.normal = s.radius > 0.0f ? (ray.origin + ray.direction * t - s.center) / s.radius : -ray.direction;
    return true;
}

bool raycast(const Ray& ray, const Box& b, ShapeHit& hit) {
    glm::mat3 toLocal = glm::transpose(b.axes);
    glm::vec3 o = toLocal * (ray.origin - b.center), d = toLocal * ray.direction;
    if (std::abs(o.x) <= b.half.x && std::abs(o.y) <= b.half.y && std::abs(o.z) <= b.half.z) return false;
    float tNear = -kInfinity, tFar = ray.maxDistance;
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0.0f) {
            if (std::abs(o[k]) > b.half[k]) return false;
            continue;
        }
        float inv = 1.0f / d[k];
        float t1 = (-b.half[k] - o[k]) * inv, t2 = (b.half[k] - o[k]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        // The ray is inside the box only after entering the last of the slabs, so the largest
        // entry distance wins and its axis names the face that was hit.
        if (t1 > tNear) {
            tNear = t1;
            axis = k;
        }
        tFar = std::min(tFar, t2);
        if (!(tNear <= tFar)) return false;
    }
    // No axis was chosen if the direction is zero. As the origin is known to be outside, a
    // negative entry distance means the box lies behind it.
    if (axis < 0 || tNear < 0.0f) return false;
    hit.distance = tNear;
    // The face that is hit looks against the ray: a ray going along +x enters through the -x face.
    hit.normal = b.axes[axis] * (d[axis] > 0.0f ? -1.0f : 1.0f);
    return true;
}

bool raycast(const Ray& ray, const PlacedHeightField& h, ShapeHit& hit) {
    const HeightFieldShape& f = *h.field;
    glm::vec3 o = pointToLocal(h, ray.origin), d = directionToLocal(h, ray.direction);
    glm::vec3 normal;
    // Handling near-vertical rays here also means that in the walk below at least one of d.x and
    // d.z is not negligible, so the walk makes progress.
    if (std::abs(d.x) < 1e-6f && std::abs(d.z) < 1e-6f) {
        // Straight down (the common probe): one cell lookup. Straight up never meets the upper side.
        SurfacePoint surface;
        if (d.y > 0.0f || !surfaceAt(f, o.x, o.z, surface) || o.y < surface.height) return false;
        float t = (o.y - surface.height) / -d.y;
        if (t > ray.maxDistance) return false;
        hit.distance = t;
        hit.normal = directionToWorld(h, surface.normal);
        return true;
    }
    float t0 = 0.0f, t1 = ray.maxDistance;
    glm::vec3 hi{static_cast<float>(f.samplesX - 1) * f.spacingX, h.maxHeight,
                 static_cast<float>(f.samplesZ - 1) * f.spacingZ};
    // Clipping also makes t1 finite when maxDistance is infinite, which is what ends the walk.
    // Distances still count from the ray's origin, not from the entry point.
    if (!clipToBounds(o, d, {0.0f, h.minHeight, 0.0f}, hi, t0, t1)) return false;
    // Walk the cells under the clipped ray in order; the first cell with a hit has the nearest.
    glm::vec3 start = o + d * t0;
    int i = std::min(static_cast<int>(std::clamp(start.x, 0.0f, hi.x) / f.spacingX), f.samplesX - 2);
    int j = std::min(static_cast<int>(std::clamp(start.z, 0.0f, hi.z) / f.spacingZ), f.samplesZ - 2);
    int stepI = d.x > 0.0f ? 1 : (d.x < 0.0f ? -1 : 0), stepJ = d.z > 0.0f ? 1 : (d.z < 0.0f ? -1 : 0);
    // Distance at which the ray crosses the next grid line on this axis; the far side of the cell
    // when moving forward, the near side when moving back. With spacing 2, o.x = 1 and d.x = 0.5
    // in cell 0, nextI = (2 - 1) / 0.5 = 2 and deltaI = 4, so the line x = 4 follows at 6. An axis
    // without movement gets infinity and is not stepped.
    float nextI = stepI ? (static_cast<float>(i + (stepI > 0)) * f.spacingX - o.x) / d.x : kInfinity;
    float nextJ = stepJ ? (static_cast<float>(j + (stepJ > 0)) * f.spacingZ - o.z) / d.z : kInfinity;
    float deltaI = stepI ? f.spacingX / std::abs(d.x) : kInfinity, deltaJ = stepJ ? f.spacingZ / std::abs(d.z) : kInfinity;
    for (;;) {
        float t;
        if (raycastCell(f, i, j, o, d, ray.maxDistance, t, normal)) {
            hit.distance = t;
            hit.normal = directionToWorld(h, normal);
            return true;
        }
        // The ray leaves the clipped range before it reaches another cell, so nothing further can
        // be hit.
        if (std::min(nextI, nextJ) > t1) return false;
        if (nextI < nextJ) {
            i += stepI;
            if (i < 0 || i > f.samplesX - 2) return false;
            nextI += deltaI;
        } else {
            j += stepJ;
            if (j < 0 || j > f.samplesZ - 2) return false;
            nextJ += deltaJ;
        }
    }
}

// The same slab clipping as clipToBounds, but with the reciprocals passed in, so one division per
// axis can serve many boxes. On axes where the direction is 0 the reciprocal is not read, so it
// may be infinite there.
bool rayHitsAabb(const Ray& ray, const glm::vec3& inverseDirection, const Aabb& box) {
    float t0 = 0.0f, t1 = ray.maxDistance;
    for (int k = 0; k < 3; ++k) {
        if (ray.direction[k] == 0.0f) {
            if (ray.origin[k] < box.min[k] || ray.origin[k] > box.max[k]) return false;
            continue;
        }
        float a = (box.min[k] - ray.origin[k]) * inverseDirection[k];
        float b = (box.max[k] - ray.origin[k]) * inverseDirection[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (!(t0 <= t1)) return false;
    }
    return true;
}

}  // namespace sky::physics
