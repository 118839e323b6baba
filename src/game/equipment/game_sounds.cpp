/*
 * Synthesises the game's sounds from sines, simple waves and noise, and enters them in the clip
 * library by name. Each maker opens a writer with a name and a length in seconds, layers notes or
 * noise at given start times, normalizes the mix and hands the clip over. Registration passes the
 * makers themselves, so no samples are computed at that point. Note starts and lengths are chosen
 * to end inside the clip, so a change to one usually needs the other checked.
 */
#include "game/equipment/game_sounds.h"

#include <array>
#include <cmath>

#include "engine/audio/synth.h"

namespace sky {
namespace {

using audio::AudioClip;
using audio::ClipWriter;
using audio::Wave;

constexpr double kPi = 3.14159265358979323846;

// Equal temperament: note 69 is 440 Hz and 12 notes double the frequency, so 81 gives 880 Hz.
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// One second that loops without a seam: every partial and the chug make whole cycles in it.
AudioClip engine() {
    ClipWriter w("engine", 1.0);
    auto& s = w.clip().samples;
    const double rate = w.clip().sampleRate;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        // Swings the loudness between 0.5 and 1.0, 24 times a second.
        const double chug = 0.75 + 0.25 * std::sin(2.0 * kPi * 24.0 * t);
        double v = 0.0;
        const std::array<double, 5> level{1.0, 0.55, 0.35, 0.2, 0.12};
        // Partials at 70, 140, 210, 280 and 350 Hz. A base or chug rate that is not a whole number
        // would end the second mid-cycle and click at the loop.
        for (size_t h = 0; h < level.size(); ++h) v += level[h] * std::sin(2.0 * kPi * 70.0 * double(h + 1) * t);
        s[i] = static_cast<float>(v * chug);
    }
    // The levels add up to 2.22, so the raw sum can go well past full scale before this.
    w.normalize(0.5f);
    return w.take();
}

AudioClip explosion() {
    ClipWriter w("explosion", 1.8);
    w.noise(0.0, 1.8, 1.0f, 3500.0, 200.0, 0.45, 7);
    w.glide(0.0, 0.9, 90.0, 35.0, 0.8f, Wave::Sine, 0.003, 0.3);
    w.noise(0.05, 0.6, 0.5f, 6000.0, 1500.0, 0.12, 11);
    w.normalize(0.9f);
    return w.take();
}

AudioClip balloon() {
    ClipWriter w("balloon", 0.5);
    w.noise(0.0, 0.04, 0.6f, 5000.0, 2000.0, 0.01, 3);  // the pop
    // Two notes a fifth apart, 81 then 88, with a faint octave above the second; the last ends at
    // 0.49 s of the 0.5.
    w.note(0.02, 0.45, midi(81), 0.5f, Wave::Sine, 0.003, 0.15);
    w.note(0.09, 0.4, midi(88), 0.45f, Wave::Sine, 0.003, 0.15);
    w.note(0.09, 0.4, midi(100), 0.12f, Wave::Sine, 0.003, 0.08);
    w.normalize(0.7f);
    return w.take();
}

AudioClip coin() {
    ClipWriter w("coin", 0.4);
    w.note(0.0, 0.08, midi(83), 0.5f, Wave::Square, 0.002, 0.0, 0.01);
    // Starts 5 ms before the first note ends, so there is no gap in the step up from 83 to 88.
    w.note(0.075, 0.32, midi(88), 0.5f, Wave::Square, 0.002, 0.12, 0.05);
    w.normalize(0.55f);
    return w.take();
}

AudioClip checkpoint() {
    ClipWriter w("checkpoint", 0.9);
    // One bell-like strike: the main note with its octave above (103) and below (79) sounding at
    // once.
    w.note(0.0, 0.9, midi(91), 0.6f, Wave::Sine, 0.002, 0.25, 0.1);
    w.note(0.0, 0.9, midi(103), 0.2f, Wave::Sine, 0.002, 0.12, 0.1);
    w.note(0.0, 0.9, midi(79), 0.25f, Wave::Triangle, 0.002, 0.3, 0.1);
    w.normalize(0.7f);
    return w.take();
}

// Shared by the countdown and the go signal: notes 81 and 93 make the go signal an octave higher,
// and its 0.55 s make it longer. The quiet sine adds the octave above.
AudioClip beep(const char* name, int note, double seconds) {
    ClipWriter w(name, seconds);
    w.note(0.0, seconds, midi(note), 0.6f, Wave::Square, 0.004, 0.0, 0.03);
    w.note(0.0, seconds, midi(note + 12), 0.15f, Wave::Sine, 0.004, 0.0, 0.03);
    w.normalize(0.6f);
    return w.take();
}

AudioClip win() {
    ClipWriter w("win", 1.9);  // within the 2 s the celebration effect is shown
    // C major arpeggio, then the chord held.
    const std::array<int, 4> steps{72, 76, 79, 84};
    // The fourth note starts at 0.39 s and ends at 0.55, exactly where the held chord comes in.
    for (size_t i = 0; i < steps.size(); ++i) {
        const double at = 0.13 * double(i);
        w.note(at, 0.16, midi(steps[i]), 0.5f, Wave::Triangle, 0.005, 0.0, 0.03);
        w.note(at, 0.16, midi(steps[i]), 0.15f, Wave::Square, 0.005, 0.0, 0.03);
    }
    for (int n : {72, 76, 79, 84}) {
        w.note(0.55, 1.3, midi(n), 0.3f, Wave::Triangle, 0.01, 0.8, 0.3);
        w.note(0.55, 1.3, midi(n), 0.08f, Wave::Square, 0.01, 0.5, 0.3);
    }
    // The bass, two octaves under the chord's lowest note; like the chord it ends at 1.85 s.
    w.note(0.55, 1.3, midi(48), 0.35f, Wave::Sine, 0.01, 0.8, 0.3);
    w.normalize(0.75f);
    return w.take();
}

// A new best: a rising trumpet-like call over the win's chord, a fifth higher and brighter.
AudioClip best() {
    ClipWriter w("best", 2.2);
    const std::array<int, 6> steps{79, 84, 88, 91, 88, 96};
    // Six notes 0.11 s apart, each doubled an octave lower; the last ends at 0.69 s, just before
    // the chord at 0.7.
    for (size_t i = 0; i < steps.size(); ++i) {
        const double at = 0.11 * double(i);
        w.note(at, 0.14, midi(steps[i]), 0.45f, Wave::Square, 0.004, 0.0, 0.03);
        w.note(at, 0.14, midi(steps[i] - 12), 0.25f, Wave::Triangle, 0.004, 0.0, 0.03);
    }
    for (int n : {79, 84, 88, 91}) {
        w.note(0.7, 1.4, midi(n), 0.28f, Wave::Triangle, 0.01, 0.8, 0.35);
        w.note(0.7, 1.4, midi(n), 0.1f, Wave::Square, 0.01, 0.5, 0.35);
    }
    w.note(0.7, 1.4, midi(55), 0.35f, Wave::Sine, 0.01, 0.8, 0.35);
    w.normalize(0.75f);
    return w.take();
}

// Eight seconds at 120 beats a minute, four bars of I-vi-IV-V; every note ends inside the
// loop, so it repeats without a seam.
AudioClip music() {
    constexpr double beat = 0.5;
    ClipWriter w("music", 16 * beat);
    // One row per bar, in step with `roots`, whose entries are the same chords' bass notes.
    const std::array<std::array<int, 3>, 4> chords{{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
    const std::array<int, 4> roots{48, 45, 41, 43};
    const std::array<int, 16> tune{76, 79, 76, 72, 72, 76, 69, 72, 69, 72, 77, 76, 74, 71, 74, 79};
    for (int bar = 0; bar < 4; ++bar) {
        const double at = bar * 4 * beat;
        // Stops 0.02 s short of the bar, so the last chord ends at 7.98 s of the 8.
        for (int n : chords[size_t(bar)]) w.note(at, 4 * beat - 0.02, midi(n), 0.1f, Wave::Triangle, 0.08, 0.0, 0.25);
        // The bass alternates octaves: in the first bar 36, 48, 36, 48.
        for (int b = 0; b < 4; ++b)
            w.note(at + b * beat, beat * 0.9, midi(roots[size_t(bar)] - (b % 2 ? 0 : 12)), 0.28f, Wave::Sine, 0.005,
                   0.3, 0.05);
    }
    // One tune note per beat, 16 in all, to match the clip's 16 beats; the last ends at 7.925 s.
    for (size_t i = 0; i < tune.size(); ++i)
        w.note(double(i) * beat, beat * 0.85, midi(tune[i]), 0.16f, Wave::Square, 0.01, 0.35, 0.06);
    w.normalize(0.45f);
    return w.take();
}

AudioClip click() {
    ClipWriter w("click", 0.05);
    w.noise(0.0, 0.05, 0.7f, 8000.0, 3000.0, 0.008, 5);
    w.note(0.0, 0.03, 1800.0, 0.4f, Wave::Sine, 0.001, 0.008, 0.005);
    w.normalize(0.5f);
    return w.take();
}

}  // namespace

void registerGameSounds() {
    auto& lib = audio::ClipLibrary::global();
    lib.add("engine", engine);
    lib.add("explosion", explosion);
    lib.add("balloon", balloon);
    lib.add("coin", coin);
    lib.add("checkpoint", checkpoint);
    // `beep` takes arguments, so these two are wrapped to give the library a maker without any.
    lib.add("countdown", [] { return beep("countdown", 81, 0.18); });
    lib.add("go", [] { return beep("go", 93, 0.55); });
    lib.add("win", win);
    lib.add("best", best);
    lib.add("music", music);
    lib.add("click", click);
}

}  // namespace sky
