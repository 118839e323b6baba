#pragma once
// The game's sound switch, kept under the game's own key (`saved::Sound`): off silences
// everything the game plays, music and effects, through the application's mute, so no rule
// that sets the master volume (the plane selection screen sets it to 1) brings the sound
// back. Every scene carries a `SoundSetting`, so a run that starts in any scene hears what
// the player chose.
#include "engine/component.h"

namespace sky {

class World;

namespace sound {
// Applies the saved switch to the application.
void applySaved(World& world);
// Saves the switch and applies it.
void set(World& world, bool on);
bool isOn(World& world);
}  // namespace sound

class SoundSetting : public Component {
protected:
    void onCreate() override { sound::applySaved(world()); }
};

}  // namespace sky
