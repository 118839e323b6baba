#pragma once
// A sound on an object. Headless runs play nothing; the component keeps what a mixer
// needs (clip, volume, looping) and whether it is playing.
#include <string>

#include "engine/component.h"

namespace sky {

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool playing() const { return playing_ && isActiveAndEnabled(); }
    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }

protected:
    void onEnable() override {
        if (playOnAwake) playing_ = true;
    }
    void onDisable() override { playing_ = false; }

private:
    bool playing_ = false;
};

}  // namespace sky
