/*
 * Builds a clip by adding layers of sound into a buffer whose length is fixed at construction.
 * Notes and glides share render(), while noise runs its own filtered generator; both are shaped by
 * envelope(). Layers sum without a limit, so normalize() belongs after the last of them.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace sky::audio {
namespace {
constexpr double kPi = 3.14159265358979323846;

// Gain of a note at time t into it: attack, exponential decay, release at the end.
double envelope(double t, double duration, double attack, double decay, double release) {
    // Attack, decay and release multiply together, and zero switches one off. Decay is a time
    // constant: with 0.5, the level half a second in is about 37 percent.
    double g = attack > 0.0 && t < attack ? t / attack : 1.0;
    if (decay > 0.0) g *= std::exp(-t / decay);
    const double left = duration - t;
    if (release > 0.0 && left < release) g *= std::max(0.0, left / release);
    return g;
}
}  // namespace

ClipWriter::ClipWriter(std::string name, double seconds, int sampleRate) {
    clip_.name = std::move(name);
    clip_.sampleRate = sampleRate;
    // Adding 0.5 rounds to the nearest sample; a negative length gives an empty clip.
    clip_.samples.assign(static_cast<size_t>(std::max(0.0, seconds) * sampleRate + 0.5), 0.0f);
}

float ClipWriter::wave(Wave w, double phase) {
    // Phase counts cycles, not radians, so only its fraction matters.
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return static_cast<float>(std::sin(2.0 * kPi * p));
        case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Wave::Square: return p < 0.5 ? 0.7f : -0.7f;
        case Wave::Saw: return static_cast<float>(2.0 * p - 1.0) * 0.8f;
    }
    return 0.0f;
}

void ClipWriter::note(double start, double duration, double frequency, float amplitude, Wave w, double attack,
                      double decay, double release) {
    // Equal end frequencies hold the pitch steady.
    render(start, duration, frequency, frequency, amplitude, w, attack, decay, release);
}

void ClipWriter::glide(double start, double duration, double from, double to, float amplitude, Wave w,
                       double attack, double release) {
    render(start, duration, from, to, amplitude, w, attack, 0.0, release);
}

void ClipWriter::render(double start, double duration, double from, double to, float amplitude, Wave w,
                        double attack, double decay, double release) {
    const int rate = clip_.sampleRate;
    const size_t first = static_cast<size_t>(start * rate);
    const size_t count = static_cast<size_t>(duration * rate);
    double phase = 0.0;
    // Whatever runs past the end of the clip is dropped.
    for (size_t i = 0; i < count && first + i < clip_.samples.size(); ++i) {
        const double t = double(i) / rate;
        const double f = from + (to - from) * (duration > 0.0 ? t / duration : 0.0);
        clip_.samples[first + i] +=
            static_cast<float>(amplitude * envelope(t, duration, attack, decay, release) * wave(w, phase));
        // Summing the phase keeps a glide true. From 100 to 200 Hz over one second it passes about
        // 150 cycles, whereas f * t would reach 200 and end up sounding at 300 Hz.
        phase += f / rate;
    }
}

void ClipWriter::noise(double start, double duration, float amplitude, double cutoffFrom, double cutoffTo,
                       double decay, uint32_t seed) {
    const int rate = clip_.sampleRate;
    const size_t first = static_cast<size_t>(start * rate);
    const size_t count = static_cast<size_t>(duration * rate);
    // The same seed repeats the same noise, and 0 counts as 1.
    uint32_t state = seed ? seed : 1u;
    double low = 0.0;
    for (size_t i = 0; i < count && first + i < clip_.samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits are used because the low bits of such a generator vary least; the
        // result lies from -1 up to just below 1.
        const double white = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
        const double t = double(i) / rate;
        const double cutoff = cutoffFrom + (cutoffTo - cutoffFrom) * (duration > 0.0 ? t / duration : 0.0);
        // Coefficient of a one-pole low-pass filter, recomputed per sample as the cutoff sweeps:
        // 1000 Hz at 48 kHz gives about 0.123.
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / rate);
        low += a * (white - low);
        clip_.samples[first + i] += static_cast<float>(amplitude * envelope(t, duration, 0.002, decay, 0.02) * low);
    }
}

void ClipWriter::normalize(float peak) {
    float top = 0.0f;
    for (float s : clip_.samples) top = std::max(top, std::fabs(s));
    // A silent or empty clip stays as it is, which avoids dividing by zero.
    if (top <= 0.0f) return;
    // Quiet clips are raised as well as loud ones lowered: a top of 2.0 and a peak of 0.9 scale by
    // 0.45.
    const float k = peak / top;
    for (float& s : clip_.samples) s *= k;
}

}  // namespace sky::audio
