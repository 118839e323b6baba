#pragma once
// Small tools for making sounds in code: notes with an attack and a decay, filtered noise,
// all deterministic (the noise has a fixed seed), written into a clip of a set length.
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace sky::audio {

enum class Wave { Sine, Triangle, Square, Saw };

class ClipWriter {
public:
    ClipWriter(std::string name, double seconds, int sampleRate = 48000);

    // A note from `start` for `duration` seconds: rises over `attack`, then falls
    // exponentially with time constant `decay` (0: held), and fades out over the last
    // `release` seconds so it ends without a click.
    void note(double start, double duration, double frequency, float amplitude, Wave wave = Wave::Sine,
              double attack = 0.005, double decay = 0.0, double release = 0.01);
    // A note whose frequency glides from `from` to `to` over its length.
    void glide(double start, double duration, double from, double to, float amplitude, Wave wave = Wave::Sine,
               double attack = 0.005, double release = 0.02);
    // White noise through a one-pole low-pass whose cut-off falls from `cutoffFrom` to
    // `cutoffTo` Hz, with an exponential decay of time constant `decay`.
    void noise(double start, double duration, float amplitude, double cutoffFrom, double cutoffTo, double decay,
               uint32_t seed = 1);
    // Scales so the loudest sample is `peak` (a silent clip stays silent).
    void normalize(float peak);

    AudioClip take() { return std::move(clip_); }
    AudioClip& clip() { return clip_; }

private:
    static float wave(Wave w, double phase);  // phase in cycles
    void render(double start, double duration, double from, double to, float amplitude, Wave w, double attack,
                double decay, double release);
    AudioClip clip_;
};

}  // namespace sky::audio
