/*
 * Turns game time into captured audio: advance() works out how many frames are due and appends
 * them from the mixer, block by block, to one growing buffer. The level measurements and the WAV
 * writer only read that buffer, so they can be called at any point between advances.
 */
#include "engine/audio/capture_output.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace sky::audio {

CaptureOutput::CaptureOutput(int sampleRate) : mixer_(sampleRate) {
    // Room for 4096 stereo frames; longer advances are mixed in several passes.
    block_.resize(2 * 4096);
    samples_.reserve(static_cast<size_t>(2 * sampleRate * 60));
}

void CaptureOutput::advance(World& world, double seconds) {
    // Written as a negated test so that NaN is rejected too.
    if (!(seconds > 0.0)) return;
    elapsed_ += seconds;
    // The target comes from the total time, so rounding never adds up: steps of 1/144 s at 48 kHz
    // give totals of 333, 667 and 1000 frames.
    const size_t want = static_cast<size_t>(std::llround(elapsed_ * sampleRate()));
    size_t have = samples_.size() / 2;
    while (have < want) {
        const int n = static_cast<int>(std::min<size_t>(want - have, block_.size() / 2));
        mixer_.mix(world, block_.data(), n);
        samples_.insert(samples_.end(), block_.begin(), block_.begin() + 2 * n);
        have += static_cast<size_t>(n);
    }
}

namespace {
// Converts times to the half-open frame range [a, b), cut to what was captured. With one second at
// 48 kHz, 0.5 to 2.0 gives 24000 to 48000; a reversed range becomes empty.
void range(const std::vector<float>& s, int rate, double from, double to, size_t& a, size_t& b) {
    const size_t frames = s.size() / 2;
    a = std::min(frames, static_cast<size_t>(std::max(0.0, from) * rate));
    b = std::min(frames, static_cast<size_t>(std::max(0.0, to) * rate));
    if (b < a) b = a;
}
}  // namespace

float CaptureOutput::rms(double from, double to) const {
    size_t a, b;
    range(samples_, sampleRate(), from, to, a, b);
    if (a == b) return 0.0f;
    double sum = 0.0;
    for (size_t i = 2 * a; i < 2 * b; ++i) sum += double(samples_[i]) * samples_[i];
    return static_cast<float>(std::sqrt(sum / double(2 * (b - a))));
}

float CaptureOutput::peak(double from, double to) const {
    size_t a, b;
    range(samples_, sampleRate(), from, to, a, b);
    float top = 0.0f;
    for (size_t i = 2 * a; i < 2 * b; ++i) top = std::max(top, std::fabs(samples_[i]));
    return top;
}

bool CaptureOutput::writeWav(const std::filesystem::path& file, std::string& error) const {
    std::vector<int16_t> pcm(samples_.size());
    Mixer::toPcm16(samples_.data(), pcm.data(), samples_.size());
    std::ofstream out(file, std::ios::binary);
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    const uint32_t rate = static_cast<uint32_t>(sampleRate());
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 of the 44 header bytes plus the data.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(rate);
    // Bytes per second, at two channels of two bytes each: 192000 for 48 kHz.
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace sky::audio
