/*
 * Builds one block of sound by reading the listener and master gain, adding the playing sources,
 * then adding the one-shot voices. For both kinds, gains() works out the level to end on, and
 * render() adds resampled samples while gliding there from the gain stored last time. Position,
 * gains and the end of play are written back to the source or voice, so every call moves the
 * world's sounds on by one block.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_scene.h"
#include "engine/audio_source.h"
#include "engine/world.h"

namespace sky::audio {
namespace {

constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 4.0f;
constexpr float kPanWidth = 0.8f;  // a sound straight to one side still reaches the other ear a little

struct Ear {
    bool present = false;
    Vec3 position{0.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
};

// The settings sources and one-shots have in common, so that gains() serves both.
struct Placement {
    float volume, spatialBlend, minDistance, maxDistance;
    Vec3 position;
};

// Left and right gain of a voice heard from `ear`.
void gains(const Ear& ear, const Placement& p, float master, float& left, float& right) {
    float g = std::max(0.0f, p.volume) * master;
    float pan = 0.0f;
    const float blend = clamp01(p.spatialBlend);
    if (ear.present && blend > 0.0f) {
        const Vec3 d = p.position - ear.position;
        const float dist = glm::length(d);
        // The floor keeps falloff above zero for a minDistance of zero or less. With a minimum of
        // 5 and a distance of 20, falloff is 0.25; a blend of 0.5 takes half of that drop, leaving
        // g x 0.625.
        const float minD = std::max(1e-3f, p.minDistance);
        float falloff = dist <= minD ? 1.0f : minD / dist;
        if (dist >= p.maxDistance) falloff = 0.0f;
        g *= 1.0f + (falloff - 1.0f) * blend;
        if (dist > 1e-4f) pan = blend * kPanWidth * clampf(glm::dot(d / dist, ear.right), -1.0f, 1.0f);
    }
    // Panning only lowers the far ear: a sound straight to the right at full blend has pan 0.8, so
    // right keeps g and left gets 0.2 g.
    left = g * std::min(1.0f, 1.0f - pan);
    right = g * std::min(1.0f, 1.0f + pan);
}

// Adds `frames` frames of `clip` from `cursor` into out, gains gliding from (l0, r0) to
// (l1, r1). False when a clip that does not loop has ended.
bool render(const AudioClip& clip, double& cursor, double step, bool loop, float l0, float r0, float l1, float r1,
            float* out, int frames) {
    const size_t n = clip.samples.size();
    if (n == 0) return false;
    const float* s = clip.samples.data();
    const double len = double(n);
    const float inv = frames > 0 ? 1.0f / float(frames) : 0.0f;
    const float dl = (l1 - l0) * inv, dr = (r1 - r0) * inv;
    for (int i = 0; i < frames; ++i) {
        if (cursor >= len) {
            if (!loop) return false;
            // fmod rather than one subtraction, because a large step can pass a very short loop
            // more than once. The fraction survives: 10.5 in a loop of 10 becomes 0.5.
            cursor = std::fmod(cursor, len);
        }
        const size_t i0 = static_cast<size_t>(cursor);
        const float frac = static_cast<float>(cursor - double(i0));
        const float a = s[i0];
        // The last sample has no neighbour, so a loop blends towards its first sample and a single
        // play towards silence.
        const float b = i0 + 1 < n ? s[i0 + 1] : (loop ? s[0] : 0.0f);
        const float v = a + (b - a) * frac;
        // Counting from i + 1 brings the last frame to the target gain, which is where the next
        // block starts.
        const float gl = l0 + dl * float(i + 1), gr = r0 + dr * float(i + 1);
        out[2 * i] += v * gl;
        out[2 * i + 1] += v * gr;
        cursor += step;
    }
    // A clip that runs out exactly at the block's end reports it now, not a block later.
    if (cursor >= len && !loop) return false;
    return true;
}

}  // namespace

void Mixer::mix(World& world, float* out, int frames) {
    if (frames <= 0) return;
    // Cleared first because render() adds to what is there.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    AudioScene& scene = world.audio();
    Ear ear;
    if (AudioListener* l = scene.listener()) {
        ear.present = true;
        ear.position = l->transform().position();
        ear.right = l->transform().right();
    }
    float master = clamp01(world.app().masterVolume);
    if (!std::isfinite(world.app().masterVolume)) master = 0.0f;
    // Muting zeroes the master instead of returning early, so voices still advance and come back
    // at the right place.
    if (muteWithoutFocus && !world.app().isFocused()) master = 0.0f;
    if (world.app().muted) master = 0.0f;

    for (AudioSource* src : scene.sources()) {
        if (!src->playing()) continue;
        // Looked up again when the name changes or the last lookup failed. A source with no clip
        // is skipped but stays playing, so it is heard once its name resolves.
        if (!src->resolved_ || src->resolvedName_ != src->clip) {
            src->resolved_ = scene.resolve(src->clip);
            src->resolvedName_ = src->clip;
        }
        const AudioClip* clip = src->resolved_;
        if (!clip) continue;
        const Placement p{src->volume, src->spatialBlend, src->minDistance, src->maxDistance,
                          src->transform().position()};
        float l = 0.0f, r = 0.0f;
        gains(ear, p, master, l, r);
        // A first block starts at its target; gliding from zero or from an old gain would blunt
        // the attack.
        if (src->fresh_) {
            src->gainL_ = l;
            src->gainR_ = r;
            src->fresh_ = false;
        }
        const float pitch = std::isfinite(src->pitch) ? clampf(src->pitch, kMinPitch, kMaxPitch) : 1.0f;
        // A 24000 Hz clip into 48000 Hz output at pitch 1 moves half a sample per frame.
        const double step = double(clip->sampleRate) / sampleRate_ * pitch;
        if (!render(*clip, src->position_, step, src->loop, src->gainL_, src->gainR_, l, r, out, frames)) {
            src->playing_ = false;
            src->position_ = 0.0;
        }
        src->gainL_ = l;
        src->gainR_ = r;
    }

    for (OneShot& v : scene.oneShots()) {
        if (!v.clip) continue;
        const Placement p{v.settings.volume, v.settings.spatialBlend, v.settings.minDistance, v.settings.maxDistance,
                          v.position};
        float l = 0.0f, r = 0.0f;
        // A fading voice keeps zero targets, so this block takes it from its last gain to silence.
        if (!v.fading) gains(ear, p, master, l, r);
        if (v.fresh) {
            v.gainL = l;
            v.gainR = r;
            v.fresh = false;
        }
        const float pitch = std::isfinite(v.settings.pitch) ? clampf(v.settings.pitch, kMinPitch, kMaxPitch) : 1.0f;
        const double step = double(v.clip->sampleRate) / sampleRate_ * pitch;
        // render() stands first in the test so that a fading voice is still mixed once before its
        // slot is freed.
        if (!render(*v.clip, v.cursor, step, v.loop, v.gainL, v.gainR, l, r, out, frames) || v.fading)
            v.clip = nullptr;
        v.gainL = l;
        v.gainR = r;
    }
}

void Mixer::toPcm16(const float* in, int16_t* out, size_t samples) {
    constexpr float kKnee = 0.8f;
    for (size_t i = 0; i < samples; ++i) {
        // Only NaN differs from itself; it becomes silence, since it has no meaningful integer
        // value.
        float v = in[i] != in[i] ? 0.0f : in[i];
        // An input of 1.0 becomes 0.8 + 0.2 x tanh(1), about 0.95.
        const float a = std::fabs(v);
        // Linear up to the knee, then bending smoothly towards full scale: loud moments (a
        // crash over the engine and the music) round off instead of clipping harshly.
        if (a > kKnee) v = std::copysign(kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee)), v);
        out[i] = static_cast<int16_t>(std::lrint(clampf(v, -1.0f, 1.0f) * 32767.0f));
    }
}

}  // namespace sky::audio
