// The input layer: virtual axes fed by controls and keys, buttons, key edges, touch phases.
#include <gtest/gtest.h>

#include "engine/input.h"

namespace sky {
namespace {

TEST(Input, AxesAddControlsAndKeysWithinOne) {
    Input in;
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);
    in.setAxis("Mouse X", 0.5f);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.5f);
    in.setKey("Right", true);  // key names ignore case
    EXPECT_EQ(in.getAxis("Mouse X"), 1.0f);
    in.setKey("left", true);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.5f);
    in.setKey("w", true);
    EXPECT_EQ(in.getAxis("Vertical"), 1.0f);
    EXPECT_EQ(in.getAxis("No Such Axis"), 0.0f);
    EXPECT_FALSE(in.getButton("Fire1"));
    in.setKey("space", true);
    EXPECT_TRUE(in.getButton("Fire1"));
    in.setKey("space", false);
    in.setButton("Fire1", true);  // the on-screen fire button
    EXPECT_TRUE(in.getButton("Fire1"));
}

TEST(Input, IdsReadAndWriteWhatTheNamesDo) {
    Input in;
    const AxisId roll = in.axisId("Mouse X");
    const ButtonId fire = in.buttonId("Fire1");
    in.setAxis("Mouse X", 0.25f);
    EXPECT_EQ(in.getAxis(roll), 0.25f);
    in.setKey("RIGHT", true);  // the axis's keys count through the id as through the name
    EXPECT_EQ(in.getAxis(roll), 1.0f);
    EXPECT_EQ(in.getAxis(roll), in.getAxis("Mouse X"));
    in.setAxis(roll, -0.5f);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.5f);
    in.setKey("space", true);
    EXPECT_TRUE(in.getButton(fire));
    // An id taken before anything sets the axis, and a script that sets it by name later.
    const AxisId tilt = in.axisId("Tilt");
    EXPECT_EQ(in.getAxis(tilt), 0.0f);
    in.setAxis("Tilt", 0.75f);
    EXPECT_EQ(in.getAxis(tilt), 0.75f);
    EXPECT_EQ(in.axisId("Tilt").index, tilt.index);
    // An id that names nothing reads as nothing.
    EXPECT_EQ(in.getAxis(AxisId{}), 0.0f);
    EXPECT_FALSE(in.getButton(ButtonId{99}));
}

TEST(Input, KeyDownLastsOneFrame) {
    Input in;
    in.beginFrame();
    in.setKey("escape", true);
    EXPECT_TRUE(in.getKeyDown("escape"));
    in.beginFrame();
    EXPECT_TRUE(in.getKey("escape"));
    EXPECT_FALSE(in.getKeyDown("escape"));
}

TEST(Input, TouchesGoThroughTheirPhases) {
    Input in;
    in.beginTouch(0, Vec2(10, 10));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Began);
    in.beginFrame();
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    in.beginTouch(0, Vec2(20, 10));
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    in.endTouch(0);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, ATiltReadingSteersOnlyWhileTheGamesRuleSaysSo) {
    Input in;
    in.setTiltReading(Vec2(0.5f, -0.25f));  // no rule yet (the menu): dropped
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.0f);
    bool tiltSteers = false;
    in.setTiltSteers([&] { return tiltSteers; });
    in.setTiltReading(Vec2(0.5f, -0.25f));
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.0f);
    tiltSteers = true;
    in.setTiltReading(Vec2(0.5f, -0.25f));
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), -0.25f);
    // The game's calibration at a flight's start is not the player's re-centre.
    in.requestTiltCalibration();
    EXPECT_FALSE(in.takeTiltRecentre());
    EXPECT_TRUE(in.takeTiltCalibration());
    EXPECT_FALSE(in.takeTiltCalibration());
}

}  // namespace
}  // namespace sky
