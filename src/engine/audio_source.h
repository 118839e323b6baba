#pragma once
// A sound on an object: its clip (a name in the clip library), volume, pitch (playback
// speed), looping, and how much it sits in the world (spatialBlend 0: heard the same
// everywhere, like music and UI; 1: placed at its object, quieter with distance from the
// listener and panned to its side). A source plays from the start each time it becomes
// live with playOnAwake, or on Play(); a clip that is not looped stops at its end. The
// mixer of the back end hears every live, playing source of the world; headless runs
// keep the same state and play nothing.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

namespace audio {
class Mixer;
class AudioScene;
struct AudioClip;
}  // namespace audio

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    float spatialBlend = 0.0f;
    float minDistance = 5.0f;    // full loudness up to here, then falling as 1/distance
    float maxDistance = 500.0f;  // silent beyond

    bool playing() const { return playing_ && isActiveAndEnabled(); }
    bool isPlaying() const { return playing(); }
    // From the start of the clip.
    void Play();
    void Stop();
    // Plays `clipName` once over whatever this source plays, from where the source is now,
    // with its settings and its volume times `volumeScale`. The one-shot carries on when
    // the source is disabled or destroyed (a collected balloon, a picked-up coin).
    void PlayOneShot(std::string_view clipName, float volumeScale = 1.0f);
    // Makes `clip` in the library now (as a scene is read), so its first play costs nothing.
    void prepareClip();
    // A clip played once at a point of the world, on its own.
    static void PlayClipAtPoint(World& world, std::string_view clipName, Vec3 position, float volume = 1.0f);
    // Seconds into the clip (as far as the mixer has played it).
    double time() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class audio::Mixer;
    friend class audio::AudioScene;
    bool playing_ = false;
    double position_ = 0.0;  // in clip samples
    // The mixer's view: the clip the name was found as, and the gains of the last block,
    // from which the next one glides so that changes do not click.
    const audio::AudioClip* resolved_ = nullptr;
    std::string resolvedName_;
    float gainL_ = 0.0f, gainR_ = 0.0f;
    bool fresh_ = true;
};

// Where the world is heard from: the camera's object carries one. Without a live listener
// every sound is heard as if it were next to the player.
class AudioListener : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace sky
