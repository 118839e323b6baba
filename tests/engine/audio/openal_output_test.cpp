// The OpenAL back end, where OpenAL is built in: a missing device is one log line and a
// silent game; through OpenAL Soft's file writer (set up before the library's first use in
// this process) the mix reaches the device, and the master volume at 0 reaches it as
// silence.
#ifdef SKY_HAVE_OPENAL
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/openal/openal_output.h"
#include "engine/audio/synth.h"
#include "engine/audio/audio_scene.h"
#include "engine/audio_source.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

// The 16-bit samples of the data chunk of a WAV file that OpenAL Soft wrote.
std::vector<int16_t> wavSamples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    const std::string text(bytes.begin(), bytes.end());
    const size_t fmt = text.find("fmt ", 12), data = text.find("data", 12);
    if (fmt == std::string::npos || data == std::string::npos || fmt + 24 > bytes.size()) return out;
    EXPECT_EQ(uint8_t(bytes[fmt + 22]), 16) << "not 16-bit samples";
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    return out;
}

// Plays the world through a device that writes `file` for about `seconds` of real time, and
// on a loaded machine for longer: until the device has played two buffers past the first
// queue (so that what it mixed is in the file), for at most half a minute.
int peakThroughOpenAl(World& world, const std::filesystem::path& file, double seconds) {
    {
        audio::OpenAlOutput out;
        if (!out.open(world.log())) return -1;
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < giveUp &&
               (Clock::now() < end || out.buffersFilled() < audio::OpenAlOutput::kBuffers + 2)) {
            out.pump(world);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        EXPECT_GE(out.buffersFilled(), audio::OpenAlOutput::kBuffers);
    }
    int peak = 0;
    for (int16_t s : wavSamples(file)) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

TEST(OpenAlOutput, TheMixReachesTheDeviceAndAMissingDeviceIsOneLine) {
    const auto dir = test::freshTempDir("openal");
    const auto conf = dir / "alsoft.conf";
    const auto wav = dir / "out.wav";
    std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = " << wav.string() << "\n";
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);

    test::TestWorld w;
    audio::ClipLibrary clips;
    audio::ClipWriter tone("tone", 0.5);
    tone.note(0.0, 0.5, 440.0, 0.8f);
    clips.addClip(tone.take());
    w->audio().setLibrary(clips);
    GameObject& o = w->createObject("Beeper");
    auto& beep = o.addComponent<AudioSource>();
    beep.clip = "tone";
    beep.loop = true;
    beep.Play();
    const int peak = peakThroughOpenAl(*w, wav, 0.3);
    if (peak < 0) GTEST_SKIP() << "this OpenAL has no file writer";
    EXPECT_GT(peak, 3000);

    w->app().masterVolume = 0.0f;
    beep.Play();  // from the start, at the new level (no glide down from the last one)
    std::filesystem::remove(wav);
    EXPECT_LE(peakThroughOpenAl(*w, wav, 0.2), 2);  // the device dithers its 16-bit output by a step

    audio::OpenAlOutput none;
    EXPECT_FALSE(none.open(w->log(), "no such sound device"));
    none.pump(*w);  // silent, harmless
    EXPECT_EQ(w.log->count("Audio: no sound device; the game runs silent"), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sky
#endif
