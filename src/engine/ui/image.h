#pragma once
// A picture or a plain coloured rectangle; a panel is an object with a UiRect and an Image.
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class Image : public Component {
public:
    Vec4 color{1.0f};     // RGBA, 0..1
    std::string sprite;   // the picture's name for the renderer; empty: the plain colour
    bool raycastTarget = true;  // catches touches, so controls under it get none
    // Degrees, counter-clockwise, that an icon turns about its rectangle's centre (a pointer's
    // arrow); panels and plain rectangles stay upright.
    float rotation = 0.0f;

    // How much of the picture shows (progress bars, timers), within 0..1.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace sky
