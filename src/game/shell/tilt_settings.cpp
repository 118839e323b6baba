/*
 * Scales and optionally inverts tilt steering by the saved settings, and lets a panel change them.
 * Each panel action writes the store first and then calls showChoices, which reads it back, so the
 * texts and slider show the value in force. sensitivityPercent clamps on reading, so a stored
 * number outside the limits never reaches the steering.
 */
#include "game/shell/tilt_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace sky {

namespace tilt {

int sensitivityPercent(const KeyValueStore& store) {
    return std::clamp(saved::TiltSensitivity.get(store), kMinPercent, kMaxPercent);
}

bool invertPitch(const KeyValueStore& store) { return saved::InvertPitch.get(store); }

void apply(const KeyValueStore& store, float& roll, float& pitch) {
    const float scale = static_cast<float>(sensitivityPercent(store)) / 100.0f;
    // With a scale of 1.5, a roll of 0.8 becomes 1.2 and is cut to 1.
    roll = clampf(roll * scale, -1.0f, 1.0f);
    pitch = clampf(pitch * scale * (invertPitch(store) ? -1.0f : 1.0f), -1.0f, 1.0f);
}

}  // namespace tilt

void TiltSettingsPanel::step(int by) {
    KeyValueStore& store = world().store();
    const int next = std::clamp(tilt::sensitivityPercent(store) + by, tilt::kMinPercent, tilt::kMaxPercent);
    saved::TiltSensitivity.set(store, next);
    showChoices();
}

void TiltSettingsPanel::SetSensitivity(float percent) {
    // Rounding NaN or infinity to an integer has no defined result, so such input is dropped.
    if (!std::isfinite(percent)) return;
    // Snaps to the nearest step counted from the minimum: were that 50 and the step 10, 87 would
    // give 3.7, rounded to 4, and so 90.
    const int steps = static_cast<int>(std::lround((percent - tilt::kMinPercent) / tilt::kStepPercent));
    saved::TiltSensitivity.set(world().store(),
                               std::clamp(tilt::kMinPercent + steps * tilt::kStepPercent, tilt::kMinPercent, tilt::kMaxPercent));
    showChoices();
}

void TiltSettingsPanel::SensitivityDown() { step(-tilt::kStepPercent); }
void TiltSettingsPanel::SensitivityUp() { step(tilt::kStepPercent); }

void TiltSettingsPanel::ToggleInvertPitch() {
    KeyValueStore& store = world().store();
    saved::InvertPitch.set(store, !tilt::invertPitch(store));
    showChoices();
}

void TiltSettingsPanel::showChoices() {
    const KeyValueStore& store = world().store();
    if (Text* t = SensitivityText.get())
        t->setText("Tilt sensitivity " + std::to_string(tilt::sensitivityPercent(store)) + "%");
    if (Text* t = InvertPitchText.get()) t->setText(tilt::invertPitch(store) ? "Invert pitch: on" : "Invert pitch: off");
    // Set without notifying, so that the refresh does not come back as another slider change.
    if (Slider* s = SensitivitySlider.get()) s->setValueWithoutNotify(static_cast<float>(tilt::sensitivityPercent(store)));
}

}  // namespace sky
