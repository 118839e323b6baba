/*
 * Keeps a slider's value in range: setValue and dragTo pass through constrain, and the bindings
 * fire only when the value read back has changed.
 */
#include "engine/ui/slider.h"

#include "engine/ui/rect.h"

namespace sky {

float Slider::constrain(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) return lo;
    v = clampf(v, lo, hi);
    // A range of 0.2 to 0.8 holds no whole number, so the value stays fractional there; 1.5 to 3.2
    // rounds within 2 to 3.
    if (wholeNumbers && std::ceil(lo) <= std::floor(hi)) v = clampf(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::setValue(float value) {
    const float before = this->value();
    value_ = constrain(value);
    if (this->value() != before) fireUiBindings(onValueChanged, this->value());
}

void Slider::dragTo(Vec2 screen) {
    const Rect r = uiScreenRectOf(gameObject());
    if (r.size.x <= 0.0f) return;
    setValue(minValue + (maxValue - minValue) * clamp01((screen.x - r.min.x) / r.size.x));
}

}  // namespace sky
