#include "app/web/device_tilt.h"

#include <algorithm>
#include <cmath>

namespace sky {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

float axisOf(float degrees) { return std::clamp(degrees / DeviceTilt::kFullTiltDegrees, -1.0f, 1.0f); }

// Degrees in (-180, 180].
float wrap(float degrees) {
    while (degrees > 180.0f) degrees -= 360.0f;
    while (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

}  // namespace

bool DeviceTilt::read(double alpha, double beta, double gamma, int screenAngle) {
    if (!std::isfinite(alpha) || !std::isfinite(beta) || !std::isfinite(gamma)) return false;
    if (alpha == 0.0 && beta == 0.0 && gamma == 0.0) return false;
    available_ = true;

    // Down in the device's frame: the world's down turned by the inverse of
    // Rz(alpha) Rx(beta) Ry(gamma); alpha (the compass heading) drops out.
    const double b = beta * kRad, g = gamma * kRad;
    const double dx = std::sin(g) * std::cos(b);
    const double dy = -std::sin(b);
    const double dz = -std::cos(g) * std::cos(b);
    // The screen turned against the device: its axes in the device's frame.
    double sx = dx, sy = dy;
    switch (((screenAngle % 360) + 360) % 360) {
        case 90: sx = -dy; sy = dx; break;
        case 180: sx = -dx; sy = -dy; break;
        case 270: sx = dy; sy = -dx; break;
        default: break;
    }
    gravity_ = Vec3(static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(dz));

    // Bank: the turn of the screen about its own normal, as of a steering wheel; pitch: how
    // far the screen leans back from upright (0 upright, 90 lying face up). A turn of the
    // wheel leaves the lean alone, and the lean leaves a level wheel alone.
    const float roll = static_cast<float>(std::atan2(sx, -sy) / kRad);
    const float pitch = static_cast<float>(std::asin(std::clamp(-dz, -1.0, 1.0)) / kRad);
    if (!calibrated_) {
        roll0_ = roll;
        pitch0_ = pitch;
        calibrated_ = true;
    }
    rollAxis_ = axisOf(wrap(roll - roll0_));
    pitchAxis_ = axisOf(wrap(pitch - pitch0_));
    return true;
}

}  // namespace sky
