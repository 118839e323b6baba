#pragma once
// What a screen says about tilt steering. Where the device cannot steer by tilting (a
// browser on a computer, a phone whose sensor is closed to the page), the `notice` shows
// and the `tiltButton` cannot be pressed, so the player steers with the on-screen buttons;
// once a sensor speaks, the notice goes and the button works. `Recentre` takes the phone's
// present hold as level (the pause panel's button).
#include "engine/component.h"

namespace sky {

class Button;

class TiltStatus : public Component {
public:
    Ref<GameObject> notice;
    Ref<Button> tiltButton;

    void Recentre();

protected:
    void onEnable() override {
        shown_ = -1;
        follow();
    }
    void onUpdate() override { follow(); }

private:
    void follow();
    int shown_ = -1;  // what the screen shows: 1 available, 0 not, -1 not yet shown
};

}  // namespace sky
