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

}  // namespace
}  // namespace sky
