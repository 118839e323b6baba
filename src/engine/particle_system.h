#pragma once
// A burst of particles for the renderer: an explosion, smoke, a celebration, a splash, the
// shreds of a popped balloon or the glints of a picked coin.
// It plays from the moment it goes live; what each particle does at a given age follows
// from its index and the seed alone, so drawing it keeps no state and two runs match.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

enum class ParticleStyle { Explosion, Smoke, Celebration, Splash, Burst, Sparkle };
// By name ("explosion", "smoke", "celebration", "splash", "burst", "sparkle"); false for
// any other name.
bool particleStyleFromName(std::string_view name, ParticleStyle& out);

class ParticleSystem : public Component {
public:
    ParticleStyle style = ParticleStyle::Explosion;
    int count = 48;
    float size = 1.0f;        // scales the spread and the particles
    float duration = 2.0f;    // seconds of game time for one burst; smoke loops
    int seed = 1;

    // Seconds of game time since it went live.
    float age() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    double startedAt_ = 0.0;
};

}  // namespace sky
