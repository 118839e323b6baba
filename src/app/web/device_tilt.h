#pragma once
// A phone's attitude as the browser reports it (device orientation: alpha, beta, gamma in
// degrees, about the device's z, x and y axes; and the screen's rotation against the
// device) turned into the tilt axes the plane's input reads: "Mouse X" banks (the phone
// turned like a steering wheel, right edge down, is positive: to the right), "Mouse Y"
// pitches (the top edge leant away from the player is positive: nose down, as a stick
// pushed forward). Both are read against how the player held
// the phone at the last calibration (the level's start, or the pause panel's re-centre), and
// reach full deflection at kFullTiltDegrees. Plain arithmetic, so it is tested off the browser.
#include "engine/math.h"

namespace sky {

class DeviceTilt {
public:
    static constexpr float kFullTiltDegrees = 30.0f;

    // One reading. Browsers without a sensor send empty ones (every angle zero or not a
    // number): those are refused and change nothing. `screenAngle` is the screen's rotation
    // in degrees (0, 90, 180, 270 or -90).
    bool read(double alpha, double beta, double gamma, int screenAngle);
    // A real reading has arrived: this device has a sensor.
    bool available() const { return available_; }
    // The next reading becomes the level hold.
    void recentre() { calibrated_ = false; }
    bool calibrated() const { return calibrated_; }

    float rollAxis() const { return rollAxis_; }
    float pitchAxis() const { return pitchAxis_; }
    // Gravity in screen coordinates (x right, y up the screen, z out of it), in g.
    Vec3 gravity() const { return gravity_; }

private:
    bool available_ = false;
    bool calibrated_ = false;
    float roll0_ = 0.0f, pitch0_ = 0.0f;  // degrees, at calibration
    float rollAxis_ = 0.0f, pitchAxis_ = 0.0f;
    Vec3 gravity_{0.0f, -1.0f, 0.0f};
};

}  // namespace sky
