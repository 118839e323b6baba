#pragma once
// The buffer back end: mixes a World into memory as game time passes, for tests and tools
// that listen to a run without a sound device. advance(world, seconds) mixes exactly the
// frames that bring the captured length to the time advanced so far, so a run of 1/60 s
// frames at 48 kHz captures 800 frames each.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

namespace sky::audio {

class CaptureOutput {
public:
    explicit CaptureOutput(int sampleRate = 48000);

    void advance(World& world, double seconds);
    int sampleRate() const { return mixer_.sampleRate(); }
    Mixer& mixer() { return mixer_; }

    // Interleaved stereo frames captured so far.
    const std::vector<float>& samples() const { return samples_; }
    double seconds() const { return double(samples_.size() / 2) / sampleRate(); }
    // Root-mean-square level of both channels between two times (seconds from the start).
    float rms(double from, double to) const;
    float peak(double from, double to) const;

    // A 16-bit stereo WAV file of what was captured; false with a reason.
    bool writeWav(const std::filesystem::path& file, std::string& error) const;

private:
    Mixer mixer_;
    double elapsed_ = 0.0;
    std::vector<float> samples_;
    std::vector<float> block_;
};

}  // namespace sky::audio
