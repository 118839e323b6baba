#pragma once
// The settings panel shows its state: of each pair of choices (sound on or off, tilt or
// buttons) the one in force is lit and carries its check mark while the other stands dim,
// and the invert-pitch switch shows its knob on the side that is on. It reads the saved
// settings, so what it shows after a restart is what the player left.
#include <cstdint>

#include "engine/component.h"

namespace sky {

class SettingsView : public Component {
public:
    Ref<GameObject> SoundOn, SoundOff;
    Ref<GameObject> Tilt, Buttons;
    // The invert-pitch button; its child "Switch/Knob" shows the side that is on.
    Ref<GameObject> InvertPitch;

protected:
    void onEnable() override { shown_ = -1; }
    void onUpdate() override;

private:
    int32_t shown_ = -1;  // the state last shown, as bits
};

}  // namespace sky
