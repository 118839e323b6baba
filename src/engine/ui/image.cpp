/*
 * Keeps the fill amount within 0..1, storing NaN as 0.
 */
#include "engine/ui/image.h"

namespace sky {

void Image::setFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : clamp01(amount);
}

}  // namespace sky
