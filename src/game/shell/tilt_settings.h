#pragma once
// The settings panel's tilt sensitivity and invert-pitch choice, saved under keys of the
// game's own: "TiltSensitivity" (percent, 50 to 200 in steps of 25; absent reads 100) and
// "InvertPitch" (1 inverts). The plane's input applies them to the tilt axes it reads
// whenever it steers by tilt; button steering ignores them.
#include "engine/component.h"
#include "game/state/saved_settings.h"

namespace sky {

class KeyValueStore;
class Slider;
class Text;

namespace tilt {
inline constexpr const char* kSensitivityKey = saved::TiltSensitivity.key;
inline constexpr const char* kInvertPitchKey = saved::InvertPitch.key;
inline constexpr int kMinPercent = 50, kMaxPercent = 200, kStepPercent = 25;
inline constexpr int kDefaultPercent = saved::TiltSensitivity.fallback;

// The saved sensitivity, brought into its range.
int sensitivityPercent(const KeyValueStore& store);
bool invertPitch(const KeyValueStore& store);
// Scales the tilt axes (and flips pitch when asked), keeping them within -1..1.
void apply(const KeyValueStore& store, float& roll, float& pitch);
}  // namespace tilt

// The settings panel's controls for the two choices, with their labels.
class TiltSettingsPanel : public Component {
public:
    Ref<Text> SensitivityText;
    Ref<Text> InvertPitchText;
    // Shows the sensitivity as a position between 50% and 200%; dragging it sets it.
    Ref<Slider> SensitivitySlider;

    void SensitivityDown();
    void SensitivityUp();
    void ToggleInvertPitch();
    // The slider's value, in percent: taken to the nearest step within the range.
    void SetSensitivity(float percent);

protected:
    void onEnable() override { showChoices(); }

private:
    void step(int by);
    void showChoices();
};

}  // namespace sky
