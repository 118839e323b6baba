#pragma once
// A horizontal slider: a finger dragged across its UiRect sets the value, left is the
// minimum and right the maximum.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/button.h"

namespace sky {

class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    // Told the new value whenever it changes (operations taking a number get it).
    std::vector<UiBinding> onValueChanged;

    // Always within the range (and whole when asked), even after the range has changed.
    float value() const { return constrain(value_); }
    void setValue(float value);
    // Tells no one; the range applies when the value is read (scene files set the range
    // and the value in any order).
    void setValueWithoutNotify(float value) { value_ = value; }
    float normalizedValue() const { return inverseLerp(minValue, maxValue, value()); }
    // Sets the value from where a screen point lies across the slider.
    void dragTo(Vec2 screen);

private:
    float constrain(float v) const;
    float value_ = 0.0f;
};

}  // namespace sky
