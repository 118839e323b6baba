/*
 * Derives the application's mute as the inverse of the saved sound switch, both when the switch
 * changes and when applySaved runs.
 */
#include "game/shell/sound_setting.h"

#include "engine/world.h"
#include "game/state/saved_settings.h"

namespace sky::sound {

void applySaved(World& world) { world.app().muted = !saved::Sound.get(world.store()); }

void set(World& world, bool on) {
    saved::Sound.set(world.store(), on);
    world.app().muted = !on;
}

bool isOn(World& world) { return saved::Sound.get(world.store()); }

}  // namespace sky::sound
