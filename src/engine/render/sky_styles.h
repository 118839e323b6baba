#pragma once
// The look of each sky the levels name (World::renderSettings().skybox): gradient colours,
// the sun, clouds, stars, the fog that blends the ground into the horizon, and the light
// the scene is lit with. An unknown or empty name gets the clear day.
#include <string_view>

#include "engine/math.h"

namespace sky::render {

struct SkyStyle {
    const char* name;
    Vec3 zenith;
    Vec3 horizon;
    Vec3 ground;        // below the horizon, where no terrain covers it
    Vec3 sunColor;
    float sunElevation; // degrees above the horizon
    float sunAzimuth;   // degrees, clockwise from +z
    float sunSize;      // angular radius of the disc, degrees
    float clouds;       // 0 none .. 1 overcast
    float stars;        // 0 none .. 1 clear night
    float aurora;       // 0 none .. 1 bright
    float fogDensity;   // per metre
    Vec3 ambientSky;
    Vec3 ambientGround;

    Vec3 sunDirection() const;  // unit vector towards the sun
};

const SkyStyle& skyStyle(std::string_view name);
// Every named style, for tests and the menu.
int skyStyleCount();
const SkyStyle& skyStyleAt(int index);

}  // namespace sky::render
