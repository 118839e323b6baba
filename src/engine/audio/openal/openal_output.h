#pragma once
// The OpenAL back end: plain OpenAL 1.1 (Debian's OpenAL Soft on the desktop, emscripten's
// own OpenAL over Web Audio in the browser). One source plays a queue of a few short
// 16-bit stereo buffers; pump() — called by the back end once a frame, on the main
// thread — takes back the buffers played since, mixes the World into them and queues them
// again, and restarts the source if the queue ran dry. No thread, no lock.
//
// With no sound device, open() says so in one log line and the game runs silent.
// Built only where OpenAL is found (the sky_audio_openal library).
#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/mixer.h"

namespace sky {
class Log;
}

namespace sky::audio {

class OpenAlOutput {
public:
    static constexpr int kBuffers = 4;
    static constexpr int kBufferFrames = 1024;  // about 21 ms at 48 kHz

    explicit OpenAlOutput(int sampleRate = 48000) : mixer_(sampleRate) {}
    ~OpenAlOutput();
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    // Opens the default device (or the one named). False, with one log line, when there is
    // none to open.
    bool open(Log& log, const char* device = nullptr);
    bool isOpen() const { return context_ != nullptr; }
    // Refills the buffers that have played; silent and cheap when not open.
    void pump(World& world);
    void close();

    Mixer& mixer() { return mixer_; }
    // Buffers filled since open (for tests and the log).
    long long buffersFilled() const { return filled_; }
    const char* deviceName() const { return deviceName_; }

private:
    void fill(World& world, unsigned buffer);

    Mixer mixer_;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    unsigned source_ = 0;
    std::array<unsigned, kBuffers> buffers_{};
    std::vector<float> mix_;
    std::vector<int16_t> pcm_;
    long long filled_ = 0;
    const char* deviceName_ = "";
};

}  // namespace sky::audio
