#pragma once
// The sound side of a World: the live sources and listeners (they tell it while they are
// live, so the mixer walks only those), a fixed pool of one-shot voices for clips played
// on their own, and the clip library names are looked up in. Main thread only: the back
// end mixes between frames.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace sky {
class World;
class AudioSource;
class AudioListener;
}  // namespace sky

namespace sky::audio {

struct AudioClip;
class ClipLibrary;

struct OneShotSettings {
    float volume = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 1.0f;
    float minDistance = 5.0f;
    float maxDistance = 500.0f;
};

struct OneShot {
    const AudioClip* clip = nullptr;  // nullptr: the voice is free
    Vec3 position{0.0f};
    OneShotSettings settings;
    double cursor = 0.0;  // in clip samples
    float gainL = 0.0f, gainR = 0.0f;
    bool fresh = true;
    bool loop = false;
    bool fading = false;  // the tail of a stopped source: one block down to silence, then free
    uint64_t started = 0;
};

class AudioScene {
public:
    static constexpr int kOneShotVoices = 32;

    explicit AudioScene(World& world);

    void addSource(AudioSource& source);
    void removeSource(AudioSource& source);
    const std::vector<AudioSource*>& sources() const { return sources_; }
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);
    // The listener enabled first among the live ones; nullptr when there is none.
    AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

    // Starts `clipName` once at `position`; when every voice is busy the oldest gives way.
    // False (with a log line the first time for that name) for an unknown clip.
    bool playOneShot(std::string_view clipName, Vec3 position, const OneShotSettings& settings);
    // A source that stops while it is heard (Stop, disabled, its object switched off or
    // destroyed) hands what it was playing to a voice that fades it out over the next block,
    // so that it ends without a click.
    void fadeOut(AudioSource& source);
    std::array<OneShot, kOneShotVoices>& oneShots() { return oneShots_; }

    // Where clip names are looked up: the process's library unless a test sets its own.
    void setLibrary(ClipLibrary& library) { library_ = &library; }
    ClipLibrary& library() { return *library_; }
    // The clip of that name, or nullptr with one log line per unknown name.
    const AudioClip* resolve(std::string_view name);

private:
    OneShot& freeVoice();

    World& world_;
    ClipLibrary* library_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::array<OneShot, kOneShotVoices> oneShots_{};
    uint64_t oneShotSeq_ = 0;
    std::set<std::string, std::less<>> unknownReported_;
};

}  // namespace sky::audio
