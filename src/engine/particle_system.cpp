/*
 * Turns effect names into particle styles, and ties a particle system's age to the world clock
 * from the moment it is enabled, when it also joins the render scene.
 */
#include "engine/particle_system.h"

#include "engine/world.h"

namespace sky {

// Names match exactly; an unknown one returns false and leaves `out` untouched.
bool particleStyleFromName(std::string_view name, ParticleStyle& out) {
    static constexpr std::pair<std::string_view, ParticleStyle> kNames[] = {
        {"explosion", ParticleStyle::Explosion},
        {"smoke", ParticleStyle::Smoke},
        {"celebration", ParticleStyle::Celebration},
        {"splash", ParticleStyle::Splash},
        {"burst", ParticleStyle::Burst},
        {"sparkle", ParticleStyle::Sparkle},
    };
    for (const auto& [n, s] : kNames)
        if (n == name) {
            out = s;
            return true;
        }
    return false;
}

float ParticleSystem::age() const { return static_cast<float>(world().time().time - startedAt_); }

// Enabling it again restarts the age from zero.
void ParticleSystem::onEnable() {
    startedAt_ = world().time().time;
    world().renderScene().add(*this);
}

}  // namespace sky
