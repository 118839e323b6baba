/*
 * Keeps the lists the mixer walks and hands out slots from a fixed pool of voices. Sources and
 * listeners are held as plain pointers the scene does not own, so each must be removed before it
 * dies. One-shots and the tails of stopped sources share the pool: both claim a slot through
 * freeVoice() and fill it in, and the mixer frees it by clearing its clip.
 */
#include "engine/audio/audio_scene.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio_source.h"
#include "engine/world.h"

namespace sky::audio {

AudioScene::AudioScene(World& world) : world_(world), library_(&ClipLibrary::global()) {
    sources_.reserve(256);
    listeners_.reserve(4);
}

void AudioScene::addSource(AudioSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
    // Its clip is made as it goes live (a scene load), so the one-shot of an event in flight
    // (a balloon's pop) finds it made and costs no allocation.
    if (!source.clip.empty()) library_->find(source.clip);
}

void AudioScene::removeSource(AudioSource& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

void AudioScene::addListener(AudioListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void AudioScene::removeListener(AudioListener& listener) {
    // Erasing keeps the order of the rest, so the next enabled listener moves to the front and is
    // heard from.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

const AudioClip* AudioScene::resolve(std::string_view name) {
    if (const AudioClip* clip = library_->find(name)) return clip;
    if (unknownReported_.find(name) == unknownReported_.end()) {
        unknownReported_.emplace(name);
        world_.log().error("Audio: no clip named '" + std::string(name) + "'; that sound stays silent");
    }
    return nullptr;
}

bool AudioScene::playOneShot(std::string_view clipName, Vec3 position, const OneShotSettings& settings) {
    // Looked up before a voice is claimed, so an unknown name cannot cut off a sound that is
    // playing.
    const AudioClip* clip = resolve(clipName);
    if (!clip) return false;
    OneShot& voice = freeVoice();
    voice.clip = clip;
    voice.position = position;
    voice.settings = settings;
    return true;
}

OneShot& AudioScene::freeVoice() {
    OneShot* voice = &oneShots_[0];
    for (OneShot& v : oneShots_) {
        if (!v.clip) {
            voice = &v;
            break;
        }
        // With no free slot the lowest sequence number wins: while voices 1 to 32 are all busy,
        // request 33 takes over number 1.
        if (v.started < voice->started) voice = &v;
    }
    *voice = OneShot{};
    voice->started = ++oneShotSeq_;
    return *voice;
}

void AudioScene::fadeOut(AudioSource& source) {
    if (!source.playing_ || source.fresh_ || !source.resolved_) return;  // nothing heard yet
    OneShot& voice = freeVoice();
    voice.clip = source.resolved_;
    voice.position = source.transform().position();
    voice.settings = OneShotSettings{source.volume, source.pitch, source.spatialBlend, source.minDistance,
                                     source.maxDistance};
    // Cursor and gains carry on from the source's last block; were fresh left true, the mixer
    // would start at its zero target and cut the sound dead.
    voice.cursor = source.position_;
    voice.gainL = source.gainL_;
    voice.gainR = source.gainR_;
    voice.fresh = false;
    voice.loop = source.loop;
    voice.fading = true;
}

}  // namespace sky::audio
