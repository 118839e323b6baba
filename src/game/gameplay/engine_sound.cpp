/*
 * Maps the throttle linearly onto pitch and volume each frame: at the defaults, half throttle
 * gives pitch 1.15 and volume 0.675.
 */
#include "game/gameplay/engine_sound.h"

#include "engine/audio_source.h"
#include "engine/math.h"
#include "game/gameplay/aeroplane_controller.h"

namespace sky {

void EngineSound::onUpdate() {
    AudioSource* source = getComponent<AudioSource>();
    AeroplaneController* plane = getComponent<AeroplaneController>();
    if (!source || !plane) return;
    const float throttle = clamp01(plane->Throttle);
    source->pitch = lerpf(minPitch, maxPitch, throttle);
    source->volume = lerpf(minVolume, maxVolume, throttle);
}

}  // namespace sky
