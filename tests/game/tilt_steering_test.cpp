// The settings panel's tilt sensitivity and invert-pitch choice reach the plane's input:
// the tilt axes it reads set farther (or flipped) targets; button steering ignores them.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/shell/tilt_settings.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(TiltSteering, TheSavedSensitivityAndInvertShapeTheTiltTargetsOnly) {
    struct Case {
        const char* name;
        int percent, invert;
        bool buttons;  // steer with the UP button instead
        float bank, nose;  // target degrees
    };
    // Tilt of 0.25 on both axes aims 20 degrees of bank and nose at the normal sensitivity.
    const std::vector<Case> cases = {
        {"normal", 100, 0, false, 20, 20},
        {"twice as sensitive", 200, 0, false, 40, 40},
        {"half, inverted", 50, 1, false, 10, -10},
        {"buttons ignore them", 200, 1, true, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld w;
        ASSERT_TRUE(w->scenes().loadScene("flight_test"));
        auto* plane = w->find("Plane")->getComponent<AeroplaneController>();
        w->frame(1.0f / 60);
        w->store().setInt(tilt::kSensitivityKey, c.percent);
        w->store().setInt(tilt::kInvertPitchKey, c.invert);
        w->store().setInt("ButtonControls", c.buttons ? 1 : 0);
        AeroplaneUserControl4Axis::Controls = true;
        w->input().setAxis("Mouse X", 0.25f);
        w->input().setAxis("Mouse Y", 0.25f);
        if (c.buttons) w->ui().press("Canvas/UP");
        // The angles the steering reads sit near the target, so its correction stays
        // inside its limit and gives the target back.
        const float bank = c.bank * kDeg2Rad - 0.3f, nose = c.nose * kDeg2Rad + 0.2f;
        plane->RollAngle = bank;
        plane->PitchAngle = nose;
        const double reached = w->time().fixedTime;
        while (w->time().fixedTime == reached) w->frame(1.0f / 60);
        EXPECT_NEAR((plane->RollInput + bank) * kRad2Deg, c.bank, 0.01f);
        EXPECT_NEAR((plane->PitchInput + nose) * kRad2Deg, c.nose, 0.01f);
    }
}

}  // namespace
}  // namespace sky
