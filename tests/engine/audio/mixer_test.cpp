// The mixer: volume, master volume, focus, distance and pan from the listener, pitch and
// clip rate, loops and clips that end, stop, one-shots that outlive their source, unknown
// clips, and blocks that allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/alloc_counter.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_scene.h"
#include "engine/audio/capture_output.h"
#include "engine/audio/mixer.h"
#include "engine/audio_source.h"
#include "engine/world.h"

namespace sky {
namespace {

using audio::AudioClip;
using audio::CaptureOutput;
using audio::ClipLibrary;

// Plays clips of one constant value through the mixer and measures the samples that come out.
// Since such a clip is flat, the mean over a stretch is 0.5 times the gain, and the last non-zero
// frame tells when a sound ended. Most tests build a Rig, set up a source, advance the capture and
// read it back by time counted from the start of the capture; each advance appends to what is
// there. The tests of glides, fades and allocations call a mixer of their own on raw blocks
// instead, because they look at single frames or at the call itself.
AudioClip level(const char* name, float value, int samples, int rate = 48000) {
    AudioClip c;
    c.name = name;
    c.sampleRate = rate;
    c.samples.assign(static_cast<size_t>(samples), value);
    return c;
}

// A world with its own clips: "dc" (0.5 for a second), "short" (0.5 for 0.1 s), "slow"
// (0.1 s at 24 kHz) and a listener at the origin looking along +z.
struct Rig {
    World world;
    ClipLibrary clips;
    GameObject* ear;
    CaptureOutput capture{48000};
    Rig() {
        clips.addClip(level("dc", 0.5f, 48000));
        clips.addClip(level("short", 0.5f, 4800));
        // 2400 samples at 24 kHz last 0.1 s, as long as "short" with half the samples. A mixer
        // that ignored the clip's rate would finish it in 0.05 s.
        clips.addClip(level("slow", 0.5f, 2400, 24000));
        world.audio().setLibrary(clips);
        ear = &world.createObject("Ear");
        ear->addComponent<AudioListener>();
    }
    AudioSource& source(const char* clip, Vec3 at = Vec3(0.0f)) {
        GameObject& o = world.createObject("Source");
        o.transform().setPosition(at);
        // Adding the component to an inactive object leaves time to set the clip: the source
        // starts by itself once it becomes active, and by then it must know what to play.
        o.setActive(false);
        auto& s = o.addComponent<AudioSource>();
        s.clip = clip;
        o.setActive(true);
        return s;
    }
    // Mean left and right level over a stretch of the capture.
    std::pair<float, float> levels(double from, double to) const {
        // Samples are interleaved, so frame i has its left value at 2i and its right at 2i + 1.
        // The end is exclusive: 0.2 to 0.25 covers frames 9600 to 11999. The stretch must hold at
        // least one frame and lie within what has been captured.
        const auto& s = capture.samples();
        const size_t a = static_cast<size_t>(from * 48000), b = static_cast<size_t>(to * 48000);
        double l = 0, r = 0;
        for (size_t i = a; i < b; ++i) {
            l += s[2 * i];
            r += s[2 * i + 1];
        }
        return {float(l / double(b - a)), float(r / double(b - a))};
    }
    // The time of the last frame that is not silent.
    double lastSound() const {
        const auto& s = capture.samples();
        // Walks backwards; testing before the decrement lets the unsigned index stop after frame
        // 0. The result is the end of the frame found: a last sound in frame 4799 gives 4800 /
        // 48000 = 0.1 s. A wholly silent capture gives 0.
        for (size_t i = s.size() / 2; i-- > 0;)
            if (s[2 * i] != 0.0f || s[2 * i + 1] != 0.0f) return double(i + 1) / 48000;
        return 0.0;
    }
};

// One change to a playing "dc" source or its world, and the mean level expected in each ear. The
// change is made before the first block, so the source must start at its final gain; a glide from
// another gain would shift the mean.
struct LevelCase {
    const char* name;
    std::function<void(Rig&, AudioSource&)> set;
    float left, right;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// struct. Without it a failure would print the case as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class MixerLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(MixerLevels, EachSourceIsHeardAtItsGain) {
    const LevelCase& c = GetParam();
    Rig rig;
    AudioSource& s = rig.source("dc");
    c.set(rig, s);
    rig.capture.advance(rig.world, 0.1);
    auto [l, r] = rig.levels(0.0, 0.1);
    EXPECT_NEAR(l, c.left, 1e-4f);
    EXPECT_NEAR(r, c.right, 1e-4f);
}

const Vec3 kAhead{0.0f, 0.0f, 1.0f};
const Vec3 kToTheRight{1.0f, 0.0f, 0.0f};

INSTANTIATE_TEST_SUITE_P(
    Audio, MixerLevels,
    testing::Values(
        LevelCase{"full_volume", [](Rig&, AudioSource&) {}, 0.5f, 0.5f},
        LevelCase{"half_volume", [](Rig&, AudioSource& s) { s.volume = 0.5f; }, 0.25f, 0.25f},
        LevelCase{"master_half", [](Rig& r, AudioSource&) { r.world.app().masterVolume = 0.5f; }, 0.25f, 0.25f},
        LevelCase{"master_zero", [](Rig& r, AudioSource&) { r.world.app().masterVolume = 0.0f; }, 0.0f, 0.0f},
        LevelCase{"master_above_one_is_one", [](Rig& r, AudioSource&) { r.world.app().masterVolume = 3.0f; },
                  0.5f, 0.5f},
        LevelCase{"master_not_a_number_is_silent",
                  [](Rig& r, AudioSource&) { r.world.app().masterVolume = std::nanf(""); }, 0.0f, 0.0f},
        LevelCase{"stopped", [](Rig&, AudioSource& s) { s.Stop(); }, 0.0f, 0.0f},
        LevelCase{"disabled", [](Rig&, AudioSource& s) { s.setEnabled(false); }, 0.0f, 0.0f},
        LevelCase{"object_inactive", [](Rig&, AudioSource& s) { s.gameObject().setActive(false); }, 0.0f, 0.0f},
        LevelCase{"not_played_on_awake",
                  [](Rig&, AudioSource& s) {
                      // The source has already started when the case runs, so clearing the flag
                      // alone would change nothing. Switching it off and on again makes it pass
                      // through its start with the flag cleared.
                      s.setEnabled(false);
                      s.playOnAwake = false;
                      s.setEnabled(true);
                  },
                  0.0f, 0.0f},
        LevelCase{"placed_within_min_distance",
                  [](Rig&, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      // Full level at 4 units needs a default minDistance of at least 4; with a
                      // smaller one the falloff of the next case would already set in.
                      s.transform().setPosition(kAhead * 4.0f);
                  },
                  0.5f, 0.5f},
        LevelCase{"placed_at_four_min_distances",
                  [](Rig&, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      // Gain falls as minDistance over distance: 1/4 here, so 0.5 * 0.25 = 0.125.
                      // Using the source's own minDistance keeps the case valid if the default
                      // changes.
                      s.transform().setPosition(kAhead * (4.0f * s.minDistance));
                  },
                  0.125f, 0.125f},
        LevelCase{"half_placed_at_four_min_distances",
                  [](Rig&, AudioSource& s) {
                      // The blend mixes the unplaced gain 1 with the placed gain 0.25: 0.5 * 1 +
                      // 0.5 * 0.25 = 0.625, and 0.5 * 0.625 = 0.3125.
                      s.spatialBlend = 0.5f;
                      s.transform().setPosition(kAhead * (4.0f * s.minDistance));
                  },
                  0.3125f, 0.3125f},
        LevelCase{"placed_beyond_max_distance",
                  [](Rig&, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      s.transform().setPosition(kAhead * (s.maxDistance + 1.0f));
                  },
                  0.0f, 0.0f},
        LevelCase{"placed_to_the_right",
                  [](Rig&, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      // Two units is still within minDistance, so only the pan acts: the near ear
                      // keeps the full 0.5 and the far ear a fifth of it, 0.1.
                      s.transform().setPosition(kToTheRight * 2.0f);
                  },
                  0.1f, 0.5f},
        LevelCase{"placed_to_the_right_of_a_listener_turned_round",
                  [](Rig& r, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      s.transform().setPosition(kToTheRight * 2.0f);
                      // Half a turn about the vertical axis puts +x on the listener's left, so the
                      // two levels swap. This shows that pan follows the listener's rotation, not
                      // world axes.
                      r.ear->transform().setRotation(eulerDegrees(Vec3(0, 180, 0)));
                  },
                  0.5f, 0.1f},
        LevelCase{"not_placed_heard_alike_to_the_right",
                  [](Rig&, AudioSource& s) { s.transform().setPosition(kToTheRight * 50.0f); }, 0.5f, 0.5f},
        LevelCase{"placed_without_a_listener_is_heard_near",
                  [](Rig& r, AudioSource& s) {
                      s.spatialBlend = 1.0f;
                      s.transform().setPosition(kAhead * 1000.0f);
                      r.ear->setActive(false);
                  },
                  0.5f, 0.5f},
        LevelCase{"application_without_focus",
                  [](Rig& r, AudioSource&) {
                      r.world.app().setFocus(false);
                      r.world.frame(1.0f / 60);
                  },
                  0.0f, 0.0f},
        LevelCase{"unknown_clip", [](Rig&, AudioSource& s) { s.clip = "no-such"; }, 0.0f, 0.0f}),
    [](const testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

// The expected end is the clip's length over its pitch, with pitch held to at most 4: "short" at
// pitch 9 ends after 0.1 / 4 = 0.025 s.
struct TimingCase {
    const char* name;
    const char* clip;
    float pitch;
    bool loop;
    double heardUntil;  // seconds of output; 0.4 = still playing at the end
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class MixerTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(MixerTiming, AClipLastsItsLengthOverItsPitchAndLoopsWhenAsked) {
    const TimingCase& c = GetParam();
    Rig rig;
    AudioSource& s = rig.source(c.clip);
    s.pitch = c.pitch;
    s.loop = c.loop;
    rig.capture.advance(rig.world, 0.4);
    // Two frames of slack, about 0.04 ms, cover rounding where a resampled clip ends.
    EXPECT_NEAR(rig.lastSound(), c.heardUntil, 2.0 / 48000);
    EXPECT_EQ(s.playing(), c.heardUntil >= 0.4);
    // Stops 1 ms early to keep the clip's last frames out of the mean. For loops it spans the
    // wraps, so a gap of more than about 38 silent frames in total would fail.
    EXPECT_NEAR(rig.levels(0.0, c.heardUntil - 0.001).first, 0.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Audio, MixerTiming,
                         testing::Values(TimingCase{"at_its_own_pitch", "short", 1.0f, false, 0.1},
                                         TimingCase{"twice_as_fast", "short", 2.0f, false, 0.05},
                                         TimingCase{"half_as_fast", "short", 0.5f, false, 0.2},
                                         TimingCase{"clip_at_half_the_rate", "slow", 1.0f, false, 0.1},
                                         TimingCase{"pitch_beyond_four_plays_at_four", "short", 9.0f, false, 0.025},
                                         TimingCase{"looped", "short", 1.0f, true, 0.4},
                                         TimingCase{"looped_twice_as_fast", "short", 2.0f, true, 0.4}),
                         [](const testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

TEST(Mixer, PlayStartsAgainFromTheBeginning) {
    Rig rig;
    AudioSource& s = rig.source("short");
    rig.capture.advance(rig.world, 0.2);  // played out
    EXPECT_FALSE(s.playing());
    s.Play();
    EXPECT_DOUBLE_EQ(s.time(), 0.0);
    rig.capture.advance(rig.world, 0.05);
    EXPECT_NEAR(s.time(), 0.05, 1e-6);
    // The capture still holds the first 0.2 s, so the second playing is read from there on.
    EXPECT_NEAR(rig.levels(0.2, 0.25).first, 0.5f, 1e-4f);
}

TEST(Mixer, AGainChangeGlidesAcrossOneBlock) {
    Rig rig;
    AudioSource& s = rig.source("dc");
    float block[2 * 480];
    audio::Mixer mixer(48000);
    // This block sets the gain from which the next one glides; both calls must go to the same
    // mixer.
    mixer.mix(rig.world, block, 480);
    s.volume = 0.0f;
    mixer.mix(rig.world, block, 480);
    EXPECT_NEAR(block[0], 0.5f, 0.01f);       // starts where the last block ended
    EXPECT_NEAR(block[2 * 479], 0.0f, 1e-6f);  // and ends at the new gain
    EXPECT_LT(block[2 * 240], block[0]);
}

TEST(Mixer, ASourceThatStopsWhileHeardFadesOutOverOneBlock) {
    const std::vector<std::pair<const char*, std::function<void(AudioSource&)>>> stops{
        {"Stop", [](AudioSource& s) { s.Stop(); }},
        {"disabled", [](AudioSource& s) { s.setEnabled(false); }},
        {"object switched off", [](AudioSource& s) { s.gameObject().setActive(false); }},
    };
    for (auto& [how, stop] : stops) {
        Rig rig;
        AudioSource& s = rig.source("dc");
        s.loop = true;
        float block[2 * 480];
        audio::Mixer mixer(48000);
        mixer.mix(rig.world, block, 480);
        stop(s);
        // The source reports itself stopped at once, although the next block still carries its
        // fade.
        EXPECT_FALSE(s.playing()) << how;
        mixer.mix(rig.world, block, 480);
        EXPECT_NEAR(block[0], 0.5f, 0.01f) << how;
        // Halfway through a linear fade: 0.5 * (1 - 240 / 480) = 0.25.
        EXPECT_NEAR(block[2 * 240], 0.25f, 0.01f) << how;
        EXPECT_NEAR(block[2 * 479], 0.0f, 1e-6f) << how;
        mixer.mix(rig.world, block, 480);
        EXPECT_EQ(*std::max_element(block, block + 2 * 480), 0.0f) << how;
    }
}

TEST(Mixer, OneShotsOutliveTheirSourceAndTheOldestGivesWay) {
    Rig rig;
    AudioSource& s = rig.source("dc");
    // Silences the source's own clip before any block is mixed, so only the one-shot, at 0.5 * 0.5
    // = 0.25, is in the capture.
    s.Stop();
    s.PlayOneShot("short", 0.5f);
    rig.world.destroy(s.gameObject());
    rig.world.frame(1.0f / 60);
    rig.capture.advance(rig.world, 0.2);
    EXPECT_NEAR(rig.levels(0.0, 0.099).first, 0.25f, 1e-4f);
    EXPECT_NEAR(rig.lastSound(), 0.1, 2.0 / 48000);

    // More one-shots than voices: the newest always play, nothing breaks.
    for (int i = 0; i < audio::AudioScene::kOneShotVoices + 8; ++i)
        AudioSource::PlayClipAtPoint(rig.world, "dc", Vec3(0.0f), 0.01f);
    // A voice is in use while its clip is not null. Eight more one-shots than voices were started,
    // so the count must stop at the number of voices.
    int busy = 0;
    for (auto& v : rig.world.audio().oneShots()) busy += v.clip != nullptr;
    EXPECT_EQ(busy, audio::AudioScene::kOneShotVoices);
    rig.capture.advance(rig.world, 0.1);
    // Each voice adds 0.5 * 0.01, and "dc" lasts long enough for all to sound throughout.
    // One-shots replaced before the first block must leave no trace in the sum.
    EXPECT_NEAR(rig.levels(0.2, 0.3).first, 0.5f * 0.01f * audio::AudioScene::kOneShotVoices, 1e-4f);
}

TEST(Mixer, AnUnknownClipIsReportedOnceAndStaysSilent) {
    Rig rig;
    LogRecorder log(rig.world.log());
    rig.source("missing");
    rig.source("missing");
    AudioSource::PlayClipAtPoint(rig.world, "missing", Vec3(0.0f));
    rig.capture.advance(rig.world, 0.2);
    EXPECT_EQ(log.count("Audio: no clip named 'missing'; that sound stays silent", LogLevel::Error), 1);
    EXPECT_EQ(rig.capture.peak(0.0, 0.2), 0.0f);
}

TEST(Mixer, ABlockAllocatesNothing) {
    Rig rig;
    for (int i = 0; i < 40; ++i) {
        AudioSource& s = rig.source(i % 2 ? "dc" : "short", Vec3(float(i), 0.0f, 10.0f));
        s.loop = true;
        s.spatialBlend = 1.0f;
        s.pitch = 0.5f + 0.05f * float(i);
    }
    AudioSource::PlayClipAtPoint(rig.world, "dc", Vec3(3.0f));
    std::vector<float> block(2 * 1024);
    audio::Mixer mixer(48000);
    // The first block is left out of the count, since looking up clips may allocate.
    mixer.mix(rig.world, block.data(), 1024);  // clips found by name once
    const long long before = heapAllocations();
    // Ten blocks are 10240 frames, and with the first 11264, so even the slowest "short" loop,
    // 9600 frames at pitch 0.5, wraps while allocations are counted.
    for (int i = 0; i < 10; ++i) mixer.mix(rig.world, block.data(), 1024);
    EXPECT_EQ(heapAllocations() - before, 0);
}

TEST(Mixer, SixteenBitSamplesAreLinearThenBendBelowFullScale) {
    const float in[] = {0.0f, 0.5f, -0.5f, 0.8f, 0.9f, 1.0f, 2.0f, 7.0f, -7.0f, std::nanf("")};
    int16_t out[10];
    audio::Mixer::toPcm16(in, out, 10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 16384);
    EXPECT_EQ(out[2], -16384);
    EXPECT_EQ(out[3], 26214);  // the knee
    // The straight line would give 0.9 * 32767, about 29490.
    EXPECT_LT(out[4], 29490);  // bent below the straight line
    EXPECT_GT(out[4], out[3]);
    EXPECT_GT(out[5], out[4]);
    EXPECT_GT(out[6], out[5]);
    // Close to full scale the curve is so flat that 2.0 and 7.0 may round to the same value, hence
    // no strict comparison here.
    EXPECT_GE(out[7], out[6]);
    EXPECT_LE(out[7], 32767);
    EXPECT_GE(out[7], 32700);
    EXPECT_EQ(out[8], -out[7]);
    // Not-a-number becomes silence.
    EXPECT_EQ(out[9], 0);
}

TEST(Mixer, TheCaptureHoldsExactlyTheFramesOfTheTimeAdvanced) {
    Rig rig;
    rig.source("dc");
    // Each step is 800 frames, but 1/60 is not exact in binary; rounding must neither lose nor add
    // a frame over the 60 steps.
    for (int i = 0; i < 60; ++i) rig.capture.advance(rig.world, 1.0 / 60);
    EXPECT_EQ(rig.capture.samples().size(), 2u * 48000u);
    const auto path = std::filesystem::temp_directory_path() / "sky_capture_test.wav";
    std::string error;
    ASSERT_TRUE(rig.capture.writeWav(path, error)) << error;
    // A 44-byte header, then two 16-bit samples for each frame.
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 4u * 48000u);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace sky
