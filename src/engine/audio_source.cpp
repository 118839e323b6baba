/*
 * Keeps a source's play state, which the mixer reads and advances. Enabling registers the source
 * with the scene, and disabling takes it out after handing over any sound still to fade. One-shots
 * copy the current settings into a scene voice, so later changes to the source do not reach them.
 */
#include "engine/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_scene.h"
#include "engine/world.h"

namespace sky {

void AudioSource::Play() {
    playing_ = true;
    position_ = 0.0;
    fresh_ = true;
}

void AudioSource::Stop() {
    // The fade comes before playing_ is cleared, since fadeOut() ignores a source that is not
    // playing.
    if (isActiveAndEnabled()) world().audio().fadeOut(*this);
    playing_ = false;
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
    if (!isActiveAndEnabled()) return;
    audio::OneShotSettings s;
    s.volume = volume * volumeScale;
    s.pitch = pitch;
    s.spatialBlend = spatialBlend;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    world().audio().playOneShot(clipName, transform().position(), s);
}

void AudioSource::prepareClip() {
    if (!clip.empty()) world().audio().library().find(clip);
}

void AudioSource::PlayClipAtPoint(World& world, std::string_view clipName, Vec3 position, float volume) {
    audio::OneShotSettings s;
    s.volume = volume;
    s.spatialBlend = 1.0f;
    world.audio().playOneShot(clipName, position, s);
}

double AudioSource::time() const {
    // Zero until the mixer has found the clip; after that, position 12000 at 24000 Hz is 0.5 s.
    const int rate = resolved_ ? resolved_->sampleRate : 0;
    return rate > 0 ? position_ / rate : 0.0;
}

void AudioSource::onEnable() {
    world().audio().addSource(*this);
    if (playOnAwake) Play();
}

void AudioSource::onDisable() {
    world().audio().fadeOut(*this);
    playing_ = false;
    world().audio().removeSource(*this);
}

void AudioListener::onEnable() { world().audio().addListener(*this); }
void AudioListener::onDisable() { world().audio().removeListener(*this); }

}  // namespace sky
