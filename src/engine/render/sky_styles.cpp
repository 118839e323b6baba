/*
 * Maps a sky's name to a fixed set of colours, sun angles and amounts, and turns the sun angles
 * into a direction. The rows sit in one constant table and are filled by position, so a field
 * added to the middle of SkyStyle must be added at the same place in every row. Callers receive
 * references into that table, which stay valid while the program runs. Lookup by name scans the
 * rows in order, and lookup by index uses the same order.
 */
#include "engine/render/sky_styles.h"

#include <cmath>
#include <iterator>

namespace sky::render {
namespace {

// name, zenith, horizon, ground, sun colour, elevation, azimuth, size, clouds, stars, aurora,
// fog, ambient from the sky, ambient from the ground
const SkyStyle kStyles[] = {
    {"sky_clear", {0.16f, 0.38f, 0.78f}, {0.62f, 0.78f, 0.95f}, {0.45f, 0.5f, 0.45f}, {1.0f, 0.97f, 0.9f},
     55.0f, 30.0f, 1.2f, 0.15f, 0.0f, 0.0f, 0.00018f, {0.42f, 0.48f, 0.58f}, {0.28f, 0.26f, 0.22f}},
    {"sky_dawn", {0.22f, 0.3f, 0.58f}, {0.98f, 0.66f, 0.5f}, {0.4f, 0.36f, 0.38f}, {1.0f, 0.72f, 0.5f},
     8.0f, 80.0f, 1.6f, 0.25f, 0.1f, 0.0f, 0.00026f, {0.42f, 0.38f, 0.5f}, {0.3f, 0.22f, 0.2f}},
    {"sky_noon", {0.1f, 0.32f, 0.75f}, {0.55f, 0.74f, 0.96f}, {0.45f, 0.5f, 0.45f}, {1.0f, 1.0f, 0.95f},
     75.0f, 10.0f, 1.1f, 0.1f, 0.0f, 0.0f, 0.00015f, {0.45f, 0.5f, 0.6f}, {0.3f, 0.28f, 0.24f}},
    {"sky_dusk", {0.18f, 0.15f, 0.4f}, {0.95f, 0.45f, 0.3f}, {0.3f, 0.25f, 0.3f}, {1.0f, 0.55f, 0.3f},
     5.0f, -70.0f, 1.8f, 0.3f, 0.25f, 0.0f, 0.00028f, {0.38f, 0.3f, 0.45f}, {0.28f, 0.18f, 0.16f}},
    {"sky_overcast", {0.5f, 0.54f, 0.6f}, {0.72f, 0.74f, 0.77f}, {0.45f, 0.47f, 0.48f}, {0.75f, 0.76f, 0.78f},
     40.0f, 20.0f, 0.0f, 0.95f, 0.0f, 0.0f, 0.00035f, {0.55f, 0.57f, 0.6f}, {0.35f, 0.35f, 0.34f}},
    {"sky_storm", {0.18f, 0.2f, 0.25f}, {0.42f, 0.45f, 0.48f}, {0.25f, 0.27f, 0.28f}, {0.55f, 0.58f, 0.65f},
     35.0f, 60.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0005f, {0.35f, 0.37f, 0.42f}, {0.2f, 0.2f, 0.2f}},
    {"sky_sunset", {0.25f, 0.2f, 0.5f}, {1.0f, 0.5f, 0.2f}, {0.35f, 0.25f, 0.25f}, {1.0f, 0.5f, 0.2f},
     3.0f, -100.0f, 2.2f, 0.35f, 0.05f, 0.0f, 0.00025f, {0.45f, 0.32f, 0.4f}, {0.3f, 0.18f, 0.12f}},
    {"sky_night", {0.01f, 0.02f, 0.07f}, {0.08f, 0.12f, 0.25f}, {0.05f, 0.06f, 0.09f}, {0.55f, 0.62f, 0.85f},
     35.0f, 140.0f, 1.4f, 0.05f, 1.0f, 0.0f, 0.00022f, {0.16f, 0.2f, 0.32f}, {0.06f, 0.07f, 0.1f}},
    {"sky_haze", {0.45f, 0.55f, 0.7f}, {0.85f, 0.82f, 0.76f}, {0.6f, 0.58f, 0.52f}, {1.0f, 0.93f, 0.8f},
     40.0f, 45.0f, 2.0f, 0.05f, 0.0f, 0.0f, 0.0005f, {0.5f, 0.5f, 0.52f}, {0.35f, 0.32f, 0.28f}},
    {"sky_cirrus", {0.14f, 0.36f, 0.8f}, {0.7f, 0.8f, 0.95f}, {0.45f, 0.5f, 0.48f}, {1.0f, 0.97f, 0.92f},
     45.0f, -30.0f, 1.2f, 0.55f, 0.0f, 0.0f, 0.0002f, {0.45f, 0.5f, 0.6f}, {0.28f, 0.27f, 0.24f}},
    {"sky_fog", {0.62f, 0.66f, 0.7f}, {0.8f, 0.82f, 0.83f}, {0.7f, 0.72f, 0.73f}, {0.9f, 0.9f, 0.88f},
     30.0f, 0.0f, 2.5f, 0.3f, 0.0f, 0.0f, 0.0011f, {0.6f, 0.62f, 0.64f}, {0.42f, 0.42f, 0.42f}},
    {"sky_golden", {0.3f, 0.42f, 0.72f}, {1.0f, 0.8f, 0.45f}, {0.5f, 0.42f, 0.3f}, {1.0f, 0.8f, 0.5f},
     14.0f, 110.0f, 1.6f, 0.2f, 0.0f, 0.0f, 0.00024f, {0.5f, 0.45f, 0.42f}, {0.35f, 0.26f, 0.16f}},
    {"sky_twilight", {0.05f, 0.06f, 0.22f}, {0.5f, 0.32f, 0.5f}, {0.15f, 0.12f, 0.18f}, {0.8f, 0.5f, 0.6f},
     2.0f, -140.0f, 1.5f, 0.15f, 0.6f, 0.0f, 0.00025f, {0.28f, 0.24f, 0.38f}, {0.14f, 0.1f, 0.14f}},
    {"sky_desert", {0.2f, 0.42f, 0.75f}, {0.92f, 0.8f, 0.6f}, {0.7f, 0.6f, 0.42f}, {1.0f, 0.92f, 0.75f},
     60.0f, -20.0f, 1.4f, 0.0f, 0.0f, 0.0f, 0.00032f, {0.5f, 0.46f, 0.42f}, {0.42f, 0.34f, 0.22f}},
    {"sky_arctic", {0.3f, 0.52f, 0.82f}, {0.85f, 0.92f, 0.98f}, {0.8f, 0.85f, 0.9f}, {0.95f, 0.97f, 1.0f},
     18.0f, 160.0f, 1.2f, 0.2f, 0.0f, 0.0f, 0.0003f, {0.55f, 0.62f, 0.72f}, {0.45f, 0.48f, 0.52f}},
    {"sky_aurora", {0.01f, 0.03f, 0.08f}, {0.05f, 0.15f, 0.2f}, {0.03f, 0.06f, 0.07f}, {0.5f, 0.7f, 0.75f},
     30.0f, -160.0f, 0.0f, 0.0f, 0.8f, 1.0f, 0.0002f, {0.14f, 0.24f, 0.28f}, {0.05f, 0.08f, 0.08f}},
};

}  // namespace

// Elevation lifts the vector off the ground plane and azimuth turns it from +z towards +x. The
// result has unit length without normalising. For sky_clear, 55 and 30 degrees give about (0.29,
// 0.82, 0.50).
Vec3 SkyStyle::sunDirection() const {
    const float e = sunElevation * kDeg2Rad, a = sunAzimuth * kDeg2Rad;
    return Vec3(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a));
}

// The match is exact, including case. The scan stops at the first hit, so a second row with the
// same name would never be found by name.
const SkyStyle& skyStyle(std::string_view name) {
    for (const SkyStyle& s : kStyles)
        if (name == s.name) return s;
    // The first row doubles as the fallback, so the clear day has to stay at the top of the table.
    return kStyles[0];
}

// The count is taken from the array itself, so a new row is included without further edits.
int skyStyleCount() { return static_cast<int>(std::size(kStyles)); }
// index must lie in 0..skyStyleCount() - 1; there is no fallback here as there is for names.
const SkyStyle& skyStyleAt(int index) { return kStyles[index]; }

}  // namespace sky::render
