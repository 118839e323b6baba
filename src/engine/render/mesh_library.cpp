/*
 * Builds low-polygon models in code, with no asset files, and keeps them in one shared vertex
 * array and one shared index array. The constructor runs a Builder that appends boxes, tubes,
 * ellipsoids and rings, and each model records which stretch of the index array is its own. That
 * works because shapes are only ever appended: a model's range is the index count before its
 * shapes and the growth since. Moving parts get a range of their own, with a hub and an axis to
 * turn about. Once every model is in place the reach of each moving part is measured from the
 * finished arrays, and afterwards models are looked up by name.
 */
#include "engine/render/mesh_library.h"

#include <cmath>

namespace sky::render {
namespace {

constexpr float kPi = 3.14159265358979f;

// Channels run from 0 to 1. Gloss comes last with a default, so a colour written with three
// numbers is a fairly dull 0.15.
struct Color {
    float r, g, b;
    float gloss = 0.15f;
};

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.gloss + (b.gloss - a.gloss) * t};
}

// Clamps before scaling, so a channel outside 0 to 1 saturates instead of wrapping round in eight
// bits. It rounds to nearest: 0.5 gives 127.5, stored as 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Appends shapes to the library's arrays; every shape is placed by a rotation and an offset.
class Builder {
public:
    // Holds references to the caller's arrays, which must outlive it. New vertices are numbered
    // from the array's current size, so several shapes or models can share the arrays without
    // overwriting one another.
    Builder(std::vector<Vertex>& v, std::vector<uint32_t>& i) : v_(v), i_(i) {}

    Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 at{0.0f};

    // Counts indices, not vertices: it is taken before and after a group of shapes, and the
    // difference is the group's index count.
    uint32_t mark() const { return static_cast<uint32_t>(i_.size()); }

    // Every shape's vertices pass through here, and the returned number is absolute in the shared
    // array, so a model's indices need no base offset. The offset moves the point only; a normal
    // is a direction and is just rotated. The normal must not be zero, as normalising it would
    // give NaN.
    uint32_t vertex(Vec3 p, Vec3 n, Color c) {
        p = at + rot * p;
        n = glm::normalize(rot * n);
        v_.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {byte(c.r), byte(c.g), byte(c.b), byte(c.gloss)}});
        return static_cast<uint32_t>(v_.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        i_.push_back(a);
        i_.push_back(b);
        i_.push_back(c);
    }
    // The corners must lie in one plane and run counter-clockwise seen from outside, because the
    // normal is the cross product of the first two edges. The four vertices belong to this quad
    // alone, which keeps the edges between neighbouring faces sharp.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col) {
        Vec3 n = glm::cross(b - a, c - a);
        // Corners that coincide or lie in a line give a zero cross product, so any unit vector is
        // put in its place before it is normalised.
        if (glm::length(n) < 1e-9f) n = kUp;
        uint32_t ia = vertex(a, n, col), ib = vertex(b, n, col), ic = vertex(c, n, col), id = vertex(d, n, col);
        tri(ia, ib, ic);
        tri(ia, ic, id);
    }

    // An axis-aligned box (in the shape's frame) around `c` with half sizes `h`.
    void box(Vec3 c, Vec3 h, Color col, Quat local = Quat(1, 0, 0, 0)) {
        // Maps a corner given as signs to a point. The local rotation turns the box about its own
        // centre `c`, not about the model's origin.
        auto P = [&](float x, float y, float z) { return c + local * Vec3(x * h.x, y * h.y, z * h.z); };
        quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), col);      // front (+z)
        quad(P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), col);  // back
        quad(P(1, -1, 1), P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), col);      // right
        quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), col);  // left
        quad(P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1), col);      // top
        quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), col);  // bottom
    }

    // A tube along z from z0 to z1, radius r0 at z0 and r1 at z1, capped, squashed by `squash`
    // (x, y scale of the cross-section).
    void tube(Vec3 c, float z0, float z1, float r0, float r1, Color col, int seg = 12, Vec2 squash = Vec2(1.0f),
              Quat local = Quat(1, 0, 0, 0)) {
        const uint32_t base = static_cast<uint32_t>(v_.size());
        // How far the side normals lean along z. A tube narrowing from 0.75 to 0.4125 over a
        // length of 1.2 gets 0.3375 / 1.2 = 0.28, so its normals tip towards the narrow end. The
        // floor on the length avoids dividing by zero.
        const float slope = (r0 - r1) / std::max(1e-3f, z1 - z0);
        // Runs to `seg` inclusive: the last pair of vertices repeats the first, so the side
        // triangles can always use the next pair without wrapping round.
        for (int k = 0; k <= seg; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(seg);
            const Vec2 d(std::cos(a) * squash.x, std::sin(a) * squash.y);
            // The normal is divided by the squash where the position is multiplied by it, since a
            // stretched surface tilts the opposite way. Neither squash component may be zero.
            const Vec3 n = local * glm::normalize(Vec3(std::cos(a) / squash.x, std::sin(a) / squash.y, slope));
            vertex(c + local * Vec3(d * r0, z0), n, col);
            vertex(c + local * Vec3(d * r1, z1), n, col);
        }
        for (int k = 0; k < seg; ++k) {
            // Vertices were added in pairs, z0 then z1, so `a` and `a + 1` are one edge of the
            // strip and `a + 2` and `a + 3` the next.
            const uint32_t a = base + 2 * static_cast<uint32_t>(k);
            tri(a, a + 2, a + 1);
            tri(a + 1, a + 2, a + 3);
        }
        for (int end = 0; end < 2; ++end) {
            const float r = end ? r1 : r0, z = end ? z1 : z0;
            // An end that tapers to a point has no disc to close.
            if (r <= 1e-4f) continue;
            const Vec3 n = local * Vec3(0, 0, end ? 1.0f : -1.0f);
            // The cap repeats the rim with vertices of its own, because the side's vertices carry
            // outward normals and would shade the flat end as if it were round.
            const uint32_t mid = vertex(c + local * Vec3(0, 0, z), n, col);
            const uint32_t first = static_cast<uint32_t>(v_.size());
            for (int k = 0; k <= seg; ++k) {
                const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(seg);
                vertex(c + local * Vec3(std::cos(a) * squash.x * r, std::sin(a) * squash.y * r, z), n, col);
            }
            for (int k = 0; k < seg; ++k) tri(mid, first + static_cast<uint32_t>(k), first + static_cast<uint32_t>(k) + 1);
        }
    }

    // A grid of rings from the top pole (+y) to the bottom one, each with `seg + 1` vertices so
    // that the seam closes. With the defaults that is 11 rows of 17, or 187 vertices. Near each
    // pole one triangle of every pair collapses to nothing, which is harmless.
    void ellipsoid(Vec3 c, Vec3 radii, Color col, int seg = 16, int rings = 10, Color* band = nullptr) {
        const uint32_t base = static_cast<uint32_t>(v_.size());
        for (int j = 0; j <= rings; ++j) {
            const float phi = kPi * static_cast<float>(j) / static_cast<float>(rings);
            for (int k = 0; k <= seg; ++k) {
                const float th = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(seg);
                const Vec3 u(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
                const Color cc = band && (k / 2) % 2 == 0 ? *band : col;
                // Dividing by the radii gives the true surface normal of a stretched sphere; the
                // direction from the centre would be wrong wherever the radii differ. No radius
                // may be zero.
                vertex(c + u * radii, glm::normalize(u / radii), cc);
            }
        }
        const uint32_t row = static_cast<uint32_t>(seg + 1);
        for (int j = 0; j < rings; ++j)
            for (int k = 0; k < seg; ++k) {
                const uint32_t a = base + static_cast<uint32_t>(j) * row + static_cast<uint32_t>(k);
                tri(a, a + 1, a + row);
                tri(a + 1, a + row + 1, a + row);
            }
    }

    // A ring in the xy plane (facing z): radius R, tube radius r; alternate segments take `stripe`.
    void torus(Vec3 c, float R, float r, Color col, Color stripe, int seg = 48, int sides = 10, int stripeEvery = 4) {
        const uint32_t base = static_cast<uint32_t>(v_.size());
        for (int k = 0; k <= seg; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(seg);
            const Vec3 dir(std::cos(a), std::sin(a), 0.0f);
            // Colours belong to whole rows of vertices, so a stripe's edge blends across one
            // segment. With 48 segments and a stripe every 4, rows 0 to 3 are plain and 4 to 7
            // striped. Row 48 falls in group 12, which is even, so it matches row 0 at the seam;
            // keep `seg / stripeEvery` even.
            const Color cc = ((k / stripeEvery) % 2) ? stripe : col;
            for (int s = 0; s <= sides; ++s) {
                const float b = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
                const Vec3 n = dir * std::cos(b) + Vec3(0, 0, std::sin(b));
                vertex(c + dir * R + n * r, n, cc);
            }
        }
        const uint32_t row = static_cast<uint32_t>(sides + 1);
        for (int k = 0; k < seg; ++k)
            for (int s = 0; s < sides; ++s) {
                const uint32_t a = base + static_cast<uint32_t>(k) * row + static_cast<uint32_t>(s);
                tri(a, a + row, a + 1);
                tri(a + 1, a + row, a + row + 1);
            }
    }

private:
    std::vector<Vertex>& v_;
    std::vector<uint32_t>& i_;
};

Quat yawDeg(float d) { return glm::angleAxis(d * kDeg2Rad, kUp); }
Quat rollDeg(float d) { return glm::angleAxis(d * kDeg2Rad, kForward); }
Quat pitchDeg(float d) { return glm::angleAxis(d * kDeg2Rad, kRight); }

// What tells the player planes apart.
struct PlaneDesign {
    Color body, wing, trim, canopy;
    float length;       // fuselage, nose at +length/2
    float radius;       // fuselage
    float span;         // half span of the main wing
    // Chord at the root; the tip keeps 0.7 of it, so 1.5 narrows to 1.05.
    float chord;
    float wingY;        // -1 low wing, 0 mid, 1 high (fractions of the radius)
    float sweep;        // degrees
    int blades;
    bool biplane;
    bool twinTail;
    bool winglets;
};

// Filled in by position, so a new field in PlaneDesign has to be matched in every row. The
// constructor reads one row per player plane, so there must be at least kPlayerPlanes of them, and
// the escort starts as a copy of the first.
const PlaneDesign kDesigns[] = {
    // plane_0: red and white trainer, low wing, two blades
    {{0.85f, 0.12f, 0.1f, 0.35f}, {0.95f, 0.95f, 0.93f, 0.3f}, {0.85f, 0.12f, 0.1f}, {0.3f, 0.55f, 0.8f, 0.9f},
     8.0f, 0.75f, 5.0f, 1.5f, -0.7f, 0.0f, 2, false, false, false},
    // plane_1: yellow racer, slim, short swept wings, three blades
    {{1.0f, 0.8f, 0.1f, 0.45f}, {0.1f, 0.1f, 0.12f, 0.3f}, {0.1f, 0.1f, 0.12f}, {0.2f, 0.25f, 0.3f, 0.9f},
     9.0f, 0.6f, 4.2f, 1.3f, 0.0f, 12.0f, 3, false, false, false},
    // plane_2: blue heavy hauler, high wing, four blades, twin tail
    {{0.15f, 0.3f, 0.7f, 0.3f}, {0.8f, 0.82f, 0.85f, 0.3f}, {1.0f, 0.65f, 0.1f}, {0.6f, 0.8f, 0.95f, 0.9f},
     8.5f, 0.95f, 5.4f, 1.8f, 0.9f, 0.0f, 4, false, true, false},
    // plane_3: green biplane
    {{0.2f, 0.55f, 0.25f, 0.2f}, {0.9f, 0.85f, 0.6f, 0.2f}, {0.6f, 0.3f, 0.1f}, {0.3f, 0.3f, 0.3f, 0.8f},
     7.0f, 0.7f, 4.4f, 1.3f, -0.6f, 0.0f, 2, true, false, false},
    // plane_4: orange stunt plane, mid wing, big tail, three blades
    {{1.0f, 0.45f, 0.05f, 0.4f}, {1.0f, 0.45f, 0.05f, 0.4f}, {0.1f, 0.1f, 0.5f}, {0.9f, 0.9f, 1.0f, 0.9f},
     7.5f, 0.7f, 4.6f, 1.6f, 0.0f, 0.0f, 3, false, false, false},
    // plane_5: purple twin-tail with tapered, swept wings
    {{0.5f, 0.2f, 0.7f, 0.45f}, {0.85f, 0.8f, 0.9f, 0.3f}, {0.95f, 0.85f, 0.2f}, {0.2f, 0.9f, 0.9f, 0.9f},
     8.5f, 0.7f, 5.0f, 1.5f, -0.5f, 18.0f, 2, false, true, true},
    // plane_6: white and teal sport plane with winglets
    {{0.95f, 0.96f, 0.97f, 0.5f}, {0.1f, 0.65f, 0.65f, 0.4f}, {0.1f, 0.65f, 0.65f}, {0.15f, 0.2f, 0.35f, 0.9f},
     8.0f, 0.65f, 5.6f, 1.2f, -0.7f, 5.0f, 3, false, false, true},
    // plane_7: black and gold jet-like with strongly swept wings
    {{0.12f, 0.12f, 0.14f, 0.6f}, {0.9f, 0.7f, 0.2f, 0.6f}, {0.9f, 0.7f, 0.2f}, {0.9f, 0.4f, 0.1f, 0.9f},
     9.5f, 0.7f, 4.8f, 2.2f, 0.0f, 35.0f, 4, false, true, false},
};

// Builds a plane into the body range, then its propeller into the spin range.
void buildPlane(Builder& b, const PlaneDesign& d, Model& m, std::vector<uint32_t>& idx) {
    // The nose is at +z. For a length of 8 the ends are at 4 and -4: the tail cone runs from -4 to
    // -0.4, the body from there to 2.8 and the nose cone on to 4. A length under about 2.2 would
    // turn the middle section inside out.
    const float nose = d.length * 0.5f, tail = -d.length * 0.5f;
    const uint32_t start = b.mark();
    // Fuselage: a nose cone, a body and a tail cone.
    b.tube(Vec3(0), nose - 1.2f, nose, d.radius, d.radius * 0.55f, d.body, 14);
    b.tube(Vec3(0), tail + d.length * 0.45f, nose - 1.2f, d.radius, d.radius, d.body, 14);
    b.tube(Vec3(0), tail, tail + d.length * 0.45f, d.radius * 0.25f, d.radius, d.body, 14);
    // A trim stripe round the body.
    b.tube(Vec3(0), nose - 2.6f, nose - 2.2f, d.radius * 1.03f, d.radius * 1.03f, d.trim, 14);
    // Canopy.
    b.ellipsoid(Vec3(0, d.radius * 0.75f, nose * 0.25f), Vec3(d.radius * 0.6f, d.radius * 0.55f, 1.3f), d.canopy);
    // Main wing: two panels, swept back from the root.
    auto wing = [&](float y, float span, float chord) {
        for (int side = -1; side <= 1; side += 2) {
            // Sweep as a distance: how far back the tip is moved. At 35 degrees and a half span of
            // 4.8 that is 0.70 * 4.8 = 3.36.
            const float sweep = std::tan(d.sweep * kDeg2Rad) * span;
            const float s = static_cast<float>(side);
            const Vec3 rootLead(0.0f, y, chord * 0.5f), rootTrail(0.0f, y, -chord * 0.5f);
            const Vec3 tipLead(s * span, y + 0.15f, chord * 0.35f - sweep), tipTrail(s * span, y + 0.15f, -chord * 0.35f - sweep);
            // Half the thickness, as it is both added and taken away. The tips also sit 0.15
            // higher than the root.
            const float t = 0.12f;
            const Vec3 up(0, t, 0);
            if (side > 0) {
                b.quad(rootTrail + up, rootLead + up, tipLead + up, tipTrail + up, d.wing);
                b.quad(rootLead - up, rootTrail - up, tipTrail - up, tipLead - up, d.wing);
                b.quad(tipTrail - up, tipTrail + up, tipLead + up, tipLead - up, d.trim);
                b.quad(rootLead - up, tipLead - up, tipLead + up, rootLead + up, d.wing);
                b.quad(tipTrail - up, rootTrail - up, rootTrail + up, tipTrail + up, d.wing);
            } else {
                // The same five faces as on the other side, with the corners in mirrored order.
                // Reusing the order above would turn these faces and their normals inwards.
                b.quad(rootLead + up, rootTrail + up, tipTrail + up, tipLead + up, d.wing);
                b.quad(rootTrail - up, rootLead - up, tipLead - up, tipTrail - up, d.wing);
                b.quad(tipLead - up, tipLead + up, tipTrail + up, tipTrail - up, d.trim);
                b.quad(tipLead - up, rootLead - up, rootLead + up, tipLead + up, d.wing);
                b.quad(rootTrail - up, tipTrail - up, tipTrail + up, rootTrail + up, d.wing);
            }
            if (d.winglets)
                b.box(Vec3(s * span, y + 0.6f, -sweep - 0.1f), Vec3(0.06f, 0.5f, chord * 0.3f), d.trim);
        }
    };
    wing(d.wingY * d.radius, d.span, d.chord);
    // The tip on the +x side, at mid chord, with the same sweep and 0.15 rise as the wing itself.
    // It must follow any change to the wing's shape. For a biplane it stays on the lower wing.
    m.wingTip = Vec3(d.span, d.wingY * d.radius + 0.15f, -std::tan(d.sweep * kDeg2Rad) * d.span);
    // The upper wing and the struts are placed by the radius alone, not by wingY. With radius 0.7
    // the struts run from -0.49 to 1.33, which spans wings whose roots are at -0.42 and 1.33; a
    // much higher lower wing would leave them hanging below it.
    if (d.biplane) {
        wing(d.radius * 1.9f, d.span * 0.95f, d.chord);
        for (int side = -1; side <= 1; side += 2)
            for (float z : {0.4f, -0.4f})
                b.box(Vec3(static_cast<float>(side) * d.span * 0.6f, d.radius * 0.6f, z), Vec3(0.06f, d.radius * 1.3f, 0.06f),
                      d.trim);
        b.box(Vec3(0, d.radius * 1.45f, 0.3f), Vec3(0.08f, d.radius * 0.5f, 0.08f), d.trim);
    }
    // Tailplane and fin(s).
    const float tz = tail + 0.8f;
    b.box(Vec3(0, 0.1f, tz), Vec3(d.span * 0.38f, 0.08f, 0.6f), d.wing);
    if (d.twinTail) {
        // The fins stand at 0.36 of the half span, just inside the ends of the tailplane at 0.38.
        for (int side = -1; side <= 1; side += 2)
            b.box(Vec3(static_cast<float>(side) * d.span * 0.36f, 0.75f, tz - 0.1f), Vec3(0.07f, 0.75f, 0.55f), d.trim);
    } else {
        b.box(Vec3(0, d.radius + 0.7f, tz - 0.1f), Vec3(0.08f, 0.9f, 0.7f), d.trim, pitchDeg(-12.0f));
    }
    // Landing gear.
    for (int side = -1; side <= 1; side += 2) {
        const float x = static_cast<float>(side) * 1.2f;
        b.box(Vec3(x, -d.radius - 0.45f, nose * 0.35f), Vec3(0.06f, 0.5f, 0.06f), Color{0.2f, 0.2f, 0.2f});
        // A tube is built along z, so the quarter turn lays the wheel's axle across the plane.
        b.tube(Vec3(x, -d.radius - 1.0f, nose * 0.35f), -0.15f, 0.15f, 0.35f, 0.35f, Color{0.08f, 0.08f, 0.08f}, 10,
               Vec2(1.0f), yawDeg(90.0f));
    }
    // Closed before the propeller is added, so that the blades are not drawn a second time,
    // standing still, with the body.
    m.body = {start, b.mark() - start};
    m.extent = Vec3(d.span, d.radius * 2.5f, d.length * 0.5f);

    // Propeller: a spinner and its blades, turning about the nose.
    const uint32_t spinStart = b.mark();
    // The spinner starts 0.15 behind the hub, which is exactly the nose, so no gap shows between
    // them.
    const Vec3 hub(0.0f, 0.0f, nose + 0.15f);
    b.tube(hub, -0.15f, 0.6f, d.radius * 0.5f, 0.02f, d.trim, 12);
    for (int k = 0; k < d.blades; ++k) {
        const float a = 360.0f * static_cast<float>(k) / static_cast<float>(d.blades);
        // The pitch is applied first, about the blade's own length, and then the blade is turned
        // to its place round the hub. The other order would twist all blades about the vertical.
        // Note that 0.35 is in radians, unlike the angles given to the helpers.
        const Quat q = rollDeg(a) * glm::angleAxis(0.35f, kUp);
        // Centred 1.05 out with a half length of 1, so a blade reaches from 0.05 to 2.05 and its
        // inner end is hidden in the spinner.
        b.box(hub + rollDeg(a) * Vec3(0.0f, 1.05f, 0.0f), Vec3(0.16f, 1.0f, 0.03f), Color{0.15f, 0.15f, 0.15f, 0.4f}, q);
    }
    m.spin = {spinStart, b.mark() - spinStart};
    m.hub = hub;
    m.axis = kForward;
    (void)idx;
}

// The farthest any spinning vertex lies from the axis, not from the hub: the part of the offset
// along the axis is taken out first, so a long spinner does not count. The axis must have unit
// length. For a propeller the blade corners decide, at about 2.06; an empty spin range gives 0.
float spinRadiusOf(const Model& m, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    float r = 0.0f;
    for (uint32_t i = m.spin.firstIndex; i < m.spin.firstIndex + m.spin.indexCount; ++i) {
        const float* p = vertices[indices[i]].position;
        const Vec3 off = Vec3(p[0], p[1], p[2]) - m.hub;
        r = std::max(r, glm::length(off - m.axis * glm::dot(off, m.axis)));
    }
    return r;
}

}  // namespace

MeshLibrary::MeshLibrary() {
    // Room set aside to save copying while the arrays grow; it is not a limit.
    vertices_.reserve(60000);
    indices_.reserve(120000);
    Builder b(vertices_, indices_);
    // The reference returned is good only until the next call, since growing the list can move its
    // models. Each block below therefore finishes its own model before another begins.
    auto begin = [&](const char* name) -> Model& {
        models_.push_back(Model{});
        models_.back().name = name;
        return models_.back();
    };
    // Takes everything added since `start` as the body, so it has to come straight after the
    // body's last shape. The extent is given by hand and must be changed along with the shapes.
    auto finishBody = [&](Model& m, uint32_t start, Vec3 extent) {
        m.body = {start, b.mark() - start};
        m.extent = extent;
    };

    // Built first, so plane k also has index k in the list.
    for (int k = 0; k < kPlayerPlanes; ++k) {
        std::string name = "plane_" + std::to_string(k);
        Model& m = begin(name.c_str());
        buildPlane(b, kDesigns[k], m, indices_);
    }
    {
        // The escort: a grey-green military trainer, easy to tell from any player plane.
        PlaneDesign d = kDesigns[0];
        d.body = {0.35f, 0.42f, 0.3f, 0.2f};
        d.wing = {0.35f, 0.42f, 0.3f, 0.2f};
        d.trim = {0.95f, 0.95f, 0.95f};
        d.length = 9.0f;
        d.span = 5.8f;
        d.blades = 3;
        Model& m = begin("escort_plane");
        buildPlane(b, d, m, indices_);
    }
    {
        Model& m = begin("blimp");
        const uint32_t s = b.mark();
        Color hull{0.85f, 0.87f, 0.9f, 0.5f}, band{0.9f, 0.15f, 0.15f, 0.4f};
        b.ellipsoid(Vec3(0), Vec3(9.0f, 9.0f, 32.0f), hull, 24, 14);
        // Wider than the hull all along its length (the hull is about 8.9 at z = 4 and 8.6 at z =
        // 10), so the band shows as a raised belt.
        b.tube(Vec3(0), 4.0f, 10.0f, 9.35f, 9.2f, band, 24, Vec2(1.0f));
        b.box(Vec3(0, -9.5f, 2.0f), Vec3(1.6f, 1.2f, 4.5f), Color{0.3f, 0.3f, 0.35f});
        // Both the fin's position and the fin itself get the same roll, so each points straight
        // out from the hull at 45, 135, 225 and 315 degrees.
        for (int k = 0; k < 4; ++k)
            b.box(rollDeg(45.0f + 90.0f * static_cast<float>(k)) * Vec3(0, 9.5f, -25.0f), Vec3(0.3f, 4.0f, 3.5f), band,
                  rollDeg(45.0f + 90.0f * static_cast<float>(k)));
        finishBody(m, s, Vec3(9, 10, 32));
    }
    {
        Model& m = begin("gate_ring");
        const uint32_t s = b.mark();
        const Color orange{1.0f, 0.55f, 0.05f, 0.5f}, white{1.0f, 0.95f, 0.9f, 0.5f};
        b.torus(Vec3(0), 45.0f, 2.6f, orange, white);
        finishBody(m, s, Vec3(48, 48, 3));
        // Far off: half the segments (the stripes as wide) and six sides to the tube.
        const uint32_t f = b.mark();
        b.torus(Vec3(0), 45.0f, 2.6f, orange, white, 24, 6, 2);
        m.far = {f, b.mark() - f};
    }
    {
        Model& m = begin("goal_arch");
        const uint32_t s = b.mark();
        // A chequered square frame.
        const int n = 10;
        const float half = 78.0f, cell = 2.0f * half / static_cast<float>(n), t = 3.5f;
        for (int k = 0; k < n; ++k) {
            // The centre of square k: with squares of 15.6 they run from -70.2 to 70.2.
            const float u = -half + cell * (static_cast<float>(k) + 0.5f);
            const Color c = k % 2 ? Color{0.08f, 0.08f, 0.08f, 0.3f} : Color{0.97f, 0.97f, 0.97f, 0.3f};
            const Color c2 = k % 2 ? c : Color{0.08f, 0.08f, 0.08f, 0.3f};
            // Always the opposite of `c`: even squares give white and black, odd ones black and
            // white. Using `c` on the top and left and this on the bottom and right makes the
            // colours alternate round all four corners. That relies on `n` being even.
            const Color c3 = k % 2 ? Color{0.97f, 0.97f, 0.97f, 0.3f} : c2;
            b.box(Vec3(u, half, 0), Vec3(cell * 0.5f, t, t), c);
            b.box(Vec3(u, -half, 0), Vec3(cell * 0.5f, t, t), c3);
            b.box(Vec3(half, u, 0), Vec3(t, cell * 0.5f, t), c3);
            b.box(Vec3(-half, u, 0), Vec3(t, cell * 0.5f, t), c);
        }
        // Flags on the top corners.
        for (int side = -1; side <= 1; side += 2) {
            const float x = static_cast<float>(side) * half;
            b.box(Vec3(x, half + 12.0f, 0), Vec3(0.6f, 12.0f, 0.6f), Color{0.7f, 0.7f, 0.7f});
            // Shifted outwards by its own half width, so the inner edge is at the pole and the
            // flag stays clear of the opening.
            b.box(Vec3(x + static_cast<float>(side) * 5.0f, half + 20.0f, 0), Vec3(5.0f, 3.5f, 0.3f),
                  Color{0.1f, 0.8f, 0.2f});
        }
        finishBody(m, s, Vec3(half + t, half + 24, t));
    }
    {
        Model& m = begin("balloon");
        const uint32_t s = b.mark();
        b.ellipsoid(Vec3(0, 1.5f, 0), Vec3(9.0f, 11.0f, 9.0f), Color{0.95f, 0.15f, 0.3f, 0.7f}, 18, 12);
        b.tube(Vec3(0, -9.8f, 0), -0.8f, 0.8f, 0.2f, 1.2f, Color{0.8f, 0.1f, 0.2f}, 8, Vec2(1.0f), pitchDeg(90.0f));
        b.box(Vec3(0, -16.0f, 0), Vec3(0.08f, 6.0f, 0.08f), Color{0.9f, 0.9f, 0.9f});
        // The extent is measured from the origin, so the string's lower end at -22 sets the height
        // although the top is only at 12.5.
        finishBody(m, s, Vec3(9, 22, 9));
    }
    {
        Model& m = begin("coin");
        const uint32_t s = b.mark();
        Color gold{1.0f, 0.78f, 0.15f, 0.9f}, light{1.0f, 0.9f, 0.45f, 0.9f};
        b.tube(Vec3(0), -0.9f, 0.9f, 9.0f, 9.0f, gold, 28);
        // Each layer is a little deeper than the one below, 0.9, then 1.1, then 1.25 for the bar,
        // so no two faces lie in the same plane and flicker.
        b.tube(Vec3(0), -1.1f, 1.1f, 6.5f, 6.5f, light, 28);
        b.box(Vec3(0, 0, 0), Vec3(1.0f, 4.0f, 1.25f), gold);
        m.spin = {s, b.mark() - s};
        // The whole coin is in the spin range and the body is left empty; listing it in both would
        // draw a still coin inside the turning one. At 0.5 turns a second it goes round in two
        // seconds.
        m.body = {s, 0};
        m.axis = kUp;
        m.turnsPerSecond = 0.5f;
        m.extent = Vec3(9, 9, 1);
    }
    {
        Model& m = begin("tower");
        const uint32_t s = b.mark();
        Color wall{0.72f, 0.74f, 0.78f, 0.2f}, glass{0.2f, 0.32f, 0.45f, 0.9f}, roof{0.35f, 0.36f, 0.4f};
        // Centred on the origin, so the walls stand from -60 to 60 and the foot is well below the
        // model's position.
        b.box(Vec3(0), Vec3(30, 60, 30), wall);
        for (int k = 0; k < 9; ++k) {
            const float y = -52.0f + 12.5f * static_cast<float>(k);
            // Stands 0.3 out from the wall so that it covers it; the window columns reach 30.9 and
            // so stand out from the glass in turn.
            b.box(Vec3(0, y, 0), Vec3(30.3f, 3.2f, 30.3f), glass);
        }
        // Window columns between the bands, a plinth, a parapet and the plant on the roof.
        const Color mullion{0.55f, 0.57f, 0.62f, 0.3f}, plant{0.6f, 0.6f, 0.58f, 0.2f};
        for (int k = -2; k <= 2; ++k) {
            const float u = 10.0f * static_cast<float>(k);
            b.box(Vec3(u, 0, 30.4f), Vec3(0.8f, 58.0f, 0.5f), mullion);
            b.box(Vec3(u, 0, -30.4f), Vec3(0.8f, 58.0f, 0.5f), mullion);
            b.box(Vec3(30.4f, 0, u), Vec3(0.5f, 58.0f, 0.8f), mullion);
            b.box(Vec3(-30.4f, 0, u), Vec3(0.5f, 58.0f, 0.8f), mullion);
        }
        b.box(Vec3(0, -58.0f, 0), Vec3(32.0f, 2.5f, 32.0f), roof);
        for (int side = -1; side <= 1; side += 2) {
            b.box(Vec3(static_cast<float>(side) * 29.5f, 61.2f, 0), Vec3(0.6f, 1.4f, 30.0f), wall);
            b.box(Vec3(0, 61.2f, static_cast<float>(side) * 29.5f), Vec3(30.0f, 1.4f, 0.6f), wall);
            b.box(Vec3(static_cast<float>(side) * 20.0f, 62.5f, 16.0f), Vec3(4.0f, 2.5f, 5.0f), plant);
        }
        b.box(Vec3(0, 62.0f, 0), Vec3(18, 2, 18), roof);
        b.box(Vec3(0, 72.0f, 0), Vec3(0.6f, 10, 0.6f), roof);
        b.ellipsoid(Vec3(0, 82.5f, 0), Vec3(1.4f), Color{1.0f, 0.1f, 0.05f, 0.9f}, 8, 6);
        finishBody(m, s, Vec3(30, 84, 30));
    }
    {
        Model& m = begin("target_drone");
        const uint32_t s = b.mark();
        Color red{0.9f, 0.1f, 0.1f, 0.5f}, white{0.96f, 0.96f, 0.96f, 0.5f};
        const float radii[] = {14.0f, 11.0f, 8.0f, 5.0f, 2.2f};
        for (int k = 0; k < 5; ++k) {
            // Each smaller disc is 0.25 deeper on both sides, from 1 to 2, or it would be buried
            // inside the larger one.
            const float depth = 1.0f + 0.25f * static_cast<float>(k);
            b.tube(Vec3(0), -depth, depth, radii[k], radii[k], k % 2 ? white : red, 32);
        }
        for (int side = -1; side <= 1; side += 2) {
            b.box(Vec3(static_cast<float>(side) * 16.0f, 0, 0), Vec3(2.0f, 1.0f, 6.0f), Color{0.25f, 0.25f, 0.28f});
            b.tube(Vec3(static_cast<float>(side) * 16.0f, 1.5f, 0), -0.3f, 0.3f, 4.0f, 4.0f,
                   Color{0.15f, 0.15f, 0.15f}, 16, Vec2(1.0f), pitchDeg(90.0f));
        }
        finishBody(m, s, Vec3(20, 14, 2));
    }
    {
        Model& m = begin("flare");
        const uint32_t s = b.mark();
        b.tube(Vec3(0), -2.0f, 2.0f, 0.6f, 0.6f, Color{0.85f, 0.1f, 0.1f}, 10, Vec2(1.0f), pitchDeg(-90.0f));
        b.ellipsoid(Vec3(0, 2.6f, 0), Vec3(1.1f, 1.6f, 1.1f), Color{1.0f, 0.9f, 0.4f, 1.0f}, 10, 8);
        finishBody(m, s, Vec3(1.2f, 4.3f, 1.2f));
    }
    {
        Model& m = begin("crate");
        const uint32_t s = b.mark();
        Color wood{0.6f, 0.42f, 0.22f, 0.1f}, plank{0.42f, 0.28f, 0.14f, 0.1f};
        b.box(Vec3(0), Vec3(3.0f), wood);
        for (int k = -1; k <= 1; k += 2) {
            // The planks stand 0.1 out from the crate's sides, which is also why the extent is 3.1
            // and not 3.
            b.box(Vec3(0, static_cast<float>(k) * 2.6f, 0), Vec3(3.1f, 0.35f, 3.1f), plank);
            b.box(Vec3(static_cast<float>(k) * 2.6f, 0, 0), Vec3(0.35f, 3.1f, 3.1f), plank);
        }
        finishBody(m, s, Vec3(3.1f));
    }
    {
        Model& m = begin("water");
        const uint32_t s = b.mark();
        // A sea to the horizon: it floods the hollows of the valley and surrounds it.
        const float h = 8000.0f;
        const int n = 16;
        const float step = 2.0f * h / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float x0 = -h + step * static_cast<float>(i), z0 = -h + step * static_cast<float>(j);
                // This corner order makes the normals point up. The sheet is 16 by 16 squares of
                // 1000 each, 1024 vertices in all, as neighbouring squares share none.
                b.quad(Vec3(x0, 0, z0), Vec3(x0, 0, z0 + step), Vec3(x0 + step, 0, z0 + step), Vec3(x0 + step, 0, z0),
                       Color{0.08f, 0.27f, 0.45f, 1.0f});
            }
        finishBody(m, s, Vec3(h, 0.1f, h));
    }
    {
        Model& m = begin("bullet");
        const uint32_t s = b.mark();
        b.tube(Vec3(0), -1.2f, 1.2f, 0.25f, 0.15f, Color{1.0f, 0.85f, 0.3f, 1.0f}, 6);
        finishBody(m, s, Vec3(0.25f, 0.25f, 1.2f));
    }
    {
        Model& m = begin("box");
        const uint32_t s = b.mark();
        // One unit along each side, so a scale applied to it is directly its size.
        b.box(Vec3(0), Vec3(0.5f), Color{0.8f, 0.8f, 0.8f});
        finishBody(m, s, Vec3(0.5f));
    }
    // Has to come last, when every range is set and its vertices exist.
    for (Model& m : models_) m.spinRadius = spinRadiusOf(m, vertices_, indices_);
    (void)mix;
}

// A plain search by exact name, the first match winning. An unknown name gives -1, which must be
// checked before it is used as an index.
int MeshLibrary::find(std::string_view name) const {
    for (size_t i = 0; i < models_.size(); ++i)
        if (models_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace sky::render
