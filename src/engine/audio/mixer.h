#pragma once
// Our mixer: the live, playing sources and one-shot voices of a World into interleaved
// stereo float frames (left, right) at one output rate. Each voice is resampled by linear
// interpolation at its clip's rate times its pitch; its gain is volume x distance from the
// listener x pan x the application's master volume, gliding across the block from the last
// block's gain so that a change never clicks; a source that stops while heard fades out over
// the next block. A block allocates nothing.
//
// While the application has no focus (another window in front, a full-screen ad over the
// game) the mix is silent, as a player expects of a phone game.
#include <cstddef>
#include <cstdint>

namespace sky {
class World;
}

namespace sky::audio {

class Mixer {
public:
    explicit Mixer(int sampleRate = 48000) : sampleRate_(sampleRate > 0 ? sampleRate : 48000) {}
    int sampleRate() const { return sampleRate_; }

    // Writes `frames` stereo frames into `out` (2 x frames floats), advancing every voice.
    void mix(World& world, float* out, int frames);
    // Float samples to 16-bit: linear up to 0.8 of full scale, then a soft knee that never
    // passes full scale.
    static void toPcm16(const float* in, int16_t* out, size_t samples);

    bool muteWithoutFocus = true;

private:
    int sampleRate_;
};

}  // namespace sky::audio
