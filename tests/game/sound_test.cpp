// What a player hears: the gameplay scene flown by the autopilot, its sound mixed into the
// capture back end frame by frame. A balloon pickup and a crash are heard at their moment
// and nowhere else; the master volume at 0 silences everything; the engine note rises with
// the throttle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "app/autopilot.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_scene.h"
#include "engine/audio/capture_output.h"
#include "engine/audio_source.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/engine_sound.h"
#include "support/test_world.h"

namespace sky {
namespace {

std::vector<AudioSource*> allSources(World& world) {
    std::vector<AudioSource*> out;
    for (GameObject* root : world.roots()) root->getComponentsInChildren(out);
    return out;
}

constexpr float kFrame = 1.0f / 60.0f;

// A level of mode 1 flown (or crashed) by the autopilot, heard through the capture. The
// times of the log lines the game writes at a balloon pickup ("comme") and at a crash
// ("blast") are kept; the sound of a frame is mixed after it, so it begins one frame
// earlier in the capture than the frame's time.
struct Listening {
    test::TestWorld w;
    Autopilot pilot;
    audio::CaptureOutput capture{48000};
    std::vector<double> pickups;
    double blast = -1.0;

    Listening(int level, Autopilot::Goal goal, const std::function<void(World&)>& prepare = {}) : pilot(*w, goal) {
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", level);
        w->store().setInt("unlocked", level);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w->setPlatformEvents([this] { pilot.step(); });
        w->log().addSink([this](LogLevel, std::string_view line) {
            if (line == "comme") pickups.push_back(w->time().unscaledTime);
            if (line == "blast" && blast < 0.0) blast = w->time().unscaledTime;
        });
        if (prepare) prepare(*w);
        frame();
    }
    void frame() {
        w->frame(kFrame);
        capture.advance(*w, kFrame);
    }
    void flyUntil(const std::function<bool()>& done, double limit) {
        while (!done() && w->time().unscaledTime < limit) frame();
    }
    void flyFor(double seconds) {
        const double end = w->time().unscaledTime + seconds;
        while (w->time().unscaledTime < end - 1e-9) frame();
    }
};

float rmsOfDifference(const std::vector<float>& a, const std::vector<float>& b, double from, double to) {
    const size_t n = std::min(a.size(), b.size()) / 2;
    const size_t i0 = std::min(n, static_cast<size_t>(std::max(0.0, from) * 48000));
    const size_t i1 = std::min(n, static_cast<size_t>(std::max(0.0, to) * 48000));
    if (i1 <= i0) return 0.0f;
    double sum = 0.0;
    for (size_t i = 2 * i0; i < 2 * i1; ++i) {
        const double d = double(a[i]) - b[i];
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum / double(2 * (i1 - i0))));
}

// Level 2 of mode 1 has balloons on its route. The same flight twice (one after the other:
// the game's class-level state belongs to one world at a time), the second with the
// balloons' chimes turned down: the two captures differ only where a balloon was collected.
TEST(Sound, ABalloonPickupIsHeardAtItsMomentAndNowhereElse) {
    std::vector<float> heard;
    std::vector<double> pickups;
    double length = 0.0;
    {
        Listening run(1, Autopilot::Goal::FlyTheRoute);
        run.flyUntil([&] { return !run.pickups.empty(); }, 90.0);
        ASSERT_FALSE(run.pickups.empty()) << "the autopilot collected no balloon";
        run.flyFor(1.0);
        heard = run.capture.samples();
        pickups = run.pickups;
        length = run.w->time().unscaledTime;
    }
    Listening muted(1, Autopilot::Goal::FlyTheRoute, [](World& world) {
        for (AudioSource* s : allSources(world))
            if (s->clip == "balloon") s->volume = 0.0f;
    });
    muted.flyFor(length - muted.w->time().unscaledTime);
    ASSERT_EQ(muted.pickups, pickups);  // the same flight

    const double start = pickups.front() - kFrame;  // the block mixed after the pickup's frame
    const auto& quiet = muted.capture.samples();
    EXPECT_EQ(rmsOfDifference(heard, quiet, 0.0, start - 1e-3), 0.0f) << "sound before the pickup";
    EXPECT_GT(rmsOfDifference(heard, quiet, start, start + 0.3), 0.02f) << "no chime at the pickup";
    const double next = pickups.size() > 1 ? pickups[1] - kFrame : start + 1.0;
    EXPECT_EQ(rmsOfDifference(heard, quiet, start + 0.52, next), 0.0f) << "the chime did not end";
    // The engine is heard all along.
    EXPECT_GT(muted.capture.rms(start - 0.5, start), 0.02f);
}

TEST(Sound, ACrashIsHeardThenTheWreckIsSilent) {
    Listening crash(0, Autopilot::Goal::Crash);
    crash.flyUntil([&] { return crash.blast >= 0.0; }, 90.0);
    ASSERT_GE(crash.blast, 0.0) << "the plane never crashed";
    crash.flyFor(3.5);
    const double at = crash.blast - kFrame;
    const float engine = crash.capture.rms(at - 1.0, at);
    const float bang = crash.capture.rms(at, at + 0.5);
    EXPECT_GT(engine, 0.02f) << "the engine was not heard before the crash";
    EXPECT_GT(bang, 2.0f * engine) << "the explosion was not heard";
    EXPECT_GT(crash.capture.peak(at, at + 0.5), 0.3f);
    // The engine stops with the crash and the explosion dies away within two seconds.
    EXPECT_EQ(crash.capture.peak(at + 2.0, at + 3.4), 0.0f);
}

TEST(Sound, MasterVolumeZeroSilencesTheWholeFlight) {
    Listening crash(0, Autopilot::Goal::Crash, [](World& world) { world.app().masterVolume = 0.0f; });
    crash.flyUntil([&] { return crash.blast >= 0.0; }, 90.0);
    ASSERT_GE(crash.blast, 0.0);
    crash.flyFor(0.2);
    EXPECT_EQ(crash.capture.peak(0.0, crash.capture.seconds()), 0.0f);
    // Turned up again, the explosion is heard at once.
    crash.w->app().masterVolume = 1.0f;
    crash.flyFor(0.2);
    EXPECT_GT(crash.capture.peak(crash.capture.seconds() - 0.1, crash.capture.seconds()), 0.05f);
}

// Counts each start of every source of the world, by clip: a source starts when it begins
// playing, or when its clip begins again; a one-shot when its voice begins.
struct Starts {
    std::map<const AudioSource*, double> last;  // clip time at the last look; absent: not playing
    std::map<std::string, int> byClip;
    void look(World& world) {
        for (AudioSource* s : allSources(world)) {
            auto it = last.find(s);
            if (!s->playing()) {
                if (it != last.end()) last.erase(it);
                continue;
            }
            if (it == last.end() || s->time() < it->second) ++byClip[s->clip];
            last[s] = s->time();
        }
        uint64_t newest = lastOneShot;
        for (const audio::OneShot& v : world.audio().oneShots()) {
            if (!v.clip || v.started <= lastOneShot) continue;
            if (!v.fading) ++byClip[v.clip->name];  // not the fading tail of a stopped source
            newest = std::max(newest, v.started);
        }
        lastOneShot = newest;
    }
    uint64_t lastOneShot = 0;
};

// A level of mode 1 that opens with the countdown, flown to its win: three beeps and a "go",
// a ding at each gate flown through, the fanfare at the finish, a click for each button the
// autopilot clicks, and the engine all along.
TEST(Sound, TheLevelSoundsAtItsMoments) {
    Listening run(3, Autopilot::Goal::FlyTheRoute);
    Starts starts;
    int gates = 0;
    run.w->log().addSink([&](LogLevel, std::string_view line) { gates += line == "SoundON"; });
    while (run.pilot.outcome() == Autopilot::Outcome::None && run.w->time().unscaledTime < 200.0) {
        run.frame();
        starts.look(*run.w);
    }
    ASSERT_EQ(run.pilot.outcome(), Autopilot::Outcome::Complete);
    EXPECT_EQ(starts.byClip["countdown"], 3);
    EXPECT_EQ(starts.byClip["go"], 1);
    EXPECT_GT(gates, 0);
    EXPECT_EQ(starts.byClip["checkpoint"], gates);
    EXPECT_EQ(starts.byClip["win"], 1);
    EXPECT_GE(starts.byClip["click"], 1);
    EXPECT_EQ(starts.byClip["explosion"], 0);
    EXPECT_GT(run.capture.rms(0.0, run.capture.seconds()), 0.02f);
}

// The menu heard twice, once with a click on its settings button: the two differ by the
// click, just after it, and by nothing before.
// A level of mode 1 with coins on its route: each coin taken chimes once.
TEST(Sound, EachCoinTakenChimes) {
    Listening run(2, Autopilot::Goal::FlyTheRoute);
    Starts starts;
    std::vector<GameObject*> coins;
    for (AudioSource* s : allSources(*run.w))
        if (s->clip == "coin" && s->gameObject().activeInHierarchy()) coins.push_back(&s->gameObject());
    ASSERT_FALSE(coins.empty());
    while (run.pilot.outcome() == Autopilot::Outcome::None && run.w->time().unscaledTime < 200.0) {
        run.frame();
        starts.look(*run.w);
    }
    ASSERT_EQ(run.pilot.outcome(), Autopilot::Outcome::Complete);
    int taken = 0;
    for (GameObject* c : coins) taken += !c->activeSelf();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(starts.byClip["coin"], taken);
}

TEST(Sound, AMenuButtonClicks) {
    auto listen = [](bool click) {
        test::TestWorld w;
        EXPECT_TRUE(w->scenes().loadScene("MainAeroPlane"));
        audio::CaptureOutput capture(48000);
        for (int i = 0; i < 30; ++i) {
            if (click && i == 20) {
                EXPECT_TRUE(w->ui().click("Canvas/MainMenu/SettingsButton"));
            }
            w->frame(kFrame);
            capture.advance(*w, kFrame);
        }
        return capture.samples();
    };
    const std::vector<float> clicked = listen(true), quiet = listen(false);
    const double at = 20 * double(kFrame);
    EXPECT_EQ(rmsOfDifference(clicked, quiet, 0.0, at), 0.0f);
    EXPECT_GT(rmsOfDifference(clicked, quiet, at, at + 0.05), 0.02f);
}

// Zero crossings of the captured drone, as a measure of its pitch.
int crossings(const audio::CaptureOutput& c, double from, double to) {
    int n = 0;
    const auto& s = c.samples();
    for (size_t i = static_cast<size_t>(from * 48000) + 1; i < static_cast<size_t>(to * 48000); ++i)
        n += (s[2 * i - 2] < 0.0f) != (s[2 * i] < 0.0f);
    return n;
}

TEST(Sound, TheEngineNoteRisesWithTheThrottle) {
    test::TestWorld w;
    GameObject& plane = w->createObject("Plane");
    plane.setActive(false);
    plane.addComponent<RigidBody>().useGravity = false;
    auto& model = plane.addComponent<AeroplaneController>();
    auto& engine = plane.addComponent<AudioSource>();
    engine.clip = "engine";
    engine.loop = true;
    auto& note = plane.addComponent<EngineSound>();
    plane.setActive(true);
    audio::CaptureOutput capture(48000);
    auto run = [&](float throttle) {
        model.Throttle = throttle;
        for (int i = 0; i < 30; ++i) {
            w->frame(kFrame);
            capture.advance(*w, kFrame);
        }
    };
    run(0.0f);
    EXPECT_FLOAT_EQ(engine.pitch, note.minPitch);
    EXPECT_FLOAT_EQ(engine.volume, note.minVolume);
    run(1.0f);
    EXPECT_FLOAT_EQ(engine.pitch, note.maxPitch);
    EXPECT_FLOAT_EQ(engine.volume, note.maxVolume);
    const int low = crossings(capture, 0.1, 0.5), high = crossings(capture, 0.6, 1.0);
    ASSERT_GT(low, 0);
    EXPECT_NEAR(double(high) / low, note.maxPitch / note.minPitch, 0.25);
    EXPECT_GT(capture.rms(0.6, 1.0), capture.rms(0.1, 0.5));
}

// Every sound the scenes name is one the game makes, and each one makes some sound.
TEST(Sound, EveryClipTheGameNamesIsMadeAndAudible) {
    test::TestWorld w;
    auto& lib = audio::ClipLibrary::global();
    for (const char* name : {"engine", "explosion", "balloon", "coin", "checkpoint", "countdown", "go", "win",
                             "music", "click"}) {
        const audio::AudioClip* clip = lib.find(name);
        ASSERT_NE(clip, nullptr) << name;
        float peak = 0.0f;
        for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f) << name;
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(clip->length(), 0.02) << name;
    }
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    int sources = 0;
    for (AudioSource* s : allSources(*w)) {
        ++sources;
        EXPECT_TRUE(lib.has(s->clip)) << s->gameObject().path() << " plays '" << s->clip << "'";
    }
    EXPECT_GT(sources, 0);
}

}  // namespace
}  // namespace sky
