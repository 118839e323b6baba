#include "engine/math.h"

namespace sky {

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (len <= 1e-12f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    float rl = glm::length(r);
    if (rl <= 1e-6f) {
        // Up is parallel to forward: any right vector perpendicular to forward will do.
        r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kUp, f);
        rl = glm::length(r);
    }
    r /= rl;
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world space
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Quat eulerDegrees(const Vec3& d) {
    Vec3 r = d * kDeg2Rad;
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qz = glm::angleAxis(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 toEulerDegrees(const Quat& q) {
    // Inverse of eulerDegrees: R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];  // row 1, column 2
    sx = clampf(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return Vec3(x, y, z) * kRad2Deg;
}

}  // namespace sky
