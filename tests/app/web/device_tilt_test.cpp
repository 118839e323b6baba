#include "app/web/device_tilt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sky {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRad = 3.14159265358979323846 / 180.0;

struct Reading {
    double beta, gamma;
};

// The browser's beta and gamma of a phone held with its screen leant back `lean` degrees
// from upright and turned `wheel` degrees like a steering wheel (right edge down), in a
// screen rotated `angle` degrees against the device.
Reading held(double lean, double wheel, int angle) {
    const double projected = std::cos(lean * kRad);
    const double sx = projected * std::sin(wheel * kRad), sy = -projected * std::cos(wheel * kRad);
    const double dz = -std::sin(lean * kRad);
    double dx = sx, dy = sy;  // down in the device's frame
    if (angle == 90) { dx = sy; dy = -sx; }
    if (angle == 180) { dx = -sx; dy = -sy; }
    if (angle == 270) { dx = -sy; dy = sx; }
    return {std::asin(-dy) / kRad, std::atan2(dx, -dz) / kRad};
}

TEST(DeviceTilt, EmptyReadingsOfBrowsersWithoutASensorChangeNothing) {
    DeviceTilt tilt;
    EXPECT_FALSE(tilt.read(0, 0, 0, 0));
    EXPECT_FALSE(tilt.read(kNaN, kNaN, kNaN, 0));
    EXPECT_FALSE(tilt.read(10, kNaN, 5, 90));
    EXPECT_FALSE(tilt.available());
    EXPECT_FALSE(tilt.calibrated());
    EXPECT_EQ(tilt.rollAxis(), 0.0f);
    EXPECT_EQ(tilt.pitchAxis(), 0.0f);

    ASSERT_TRUE(tilt.read(0, 45, 0, 0));
    EXPECT_TRUE(tilt.available());
    ASSERT_TRUE(tilt.read(0, 45, 20, 0));
    const float roll = tilt.rollAxis();
    EXPECT_NE(roll, 0.0f);
    EXPECT_FALSE(tilt.read(0, 0, 0, 0));  // an empty reading later keeps the last real one
    EXPECT_EQ(tilt.rollAxis(), roll);
}

// The first reading is the player's hold; each case then moves the phone from it.
TEST(DeviceTilt, AxesFollowTheTiltFromTheHoldInEveryScreenRotation) {
    struct Case {
        const char* name;
        int angle;
        double holdLean, lean, wheel;
        float roll, pitch;  // the axes expected
    };
    const Case cases[] = {
        {"portrait, the hold itself", 0, 45, 45, 0, 0.0f, 0.0f},
        {"portrait, turned right", 0, 45, 45, 15, 0.5f, 0.0f},
        {"portrait, turned left", 0, 45, 45, -15, -0.5f, 0.0f},
        {"portrait, top edge away", 0, 45, 60, 0, 0.0f, 0.5f},
        {"portrait, top edge nearer", 0, 45, 30, 0, 0.0f, -0.5f},
        {"landscape, turned right", 90, 40, 40, 9, 0.3f, 0.0f},
        {"landscape, turned left and leant away", 90, 40, 49, -9, -0.3f, 0.3f},
        {"landscape the other way up, turned right", 270, 40, 40, 9, 0.3f, 0.0f},
        {"upside down, turned right", 180, 40, 40, 9, 0.3f, 0.0f},
        {"a full turn stops at one", 90, 40, 40, 70, 1.0f, 0.0f},
        {"a full lean stops at one", 0, 20, 85, 0, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceTilt tilt;
        const Reading hold = held(c.holdLean, 0, c.angle);
        ASSERT_TRUE(tilt.read(0, hold.beta, hold.gamma, c.angle));
        EXPECT_NEAR(tilt.rollAxis(), 0.0f, 1e-4f);
        EXPECT_NEAR(tilt.pitchAxis(), 0.0f, 1e-4f);
        const Reading now = held(c.lean, c.wheel, c.angle);
        ASSERT_TRUE(tilt.read(123, now.beta, now.gamma, c.angle));  // the compass heading plays no part
        EXPECT_NEAR(tilt.rollAxis(), c.roll, 1e-3f);
        EXPECT_NEAR(tilt.pitchAxis(), c.pitch, 1e-3f);
    }
}

TEST(DeviceTilt, GravityPointsDownTheScreenWhenHeldUpright) {
    DeviceTilt tilt;
    ASSERT_TRUE(tilt.read(0, 90, 0, 0));
    EXPECT_NEAR(tilt.gravity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(tilt.gravity().y, -1.0f, 1e-5f);
    EXPECT_NEAR(tilt.gravity().z, 0.0f, 1e-5f);
    ASSERT_TRUE(tilt.read(0, 10, 0, 0));  // nearly flat, face up: gravity goes into the screen
    EXPECT_LT(tilt.gravity().z, -0.9f);
}

TEST(DeviceTilt, RecentreMakesTheNextReadingLevel) {
    DeviceTilt tilt;
    const Reading hold = held(45, 0, 90), moved = held(55, 8, 90);
    ASSERT_TRUE(tilt.read(0, hold.beta, hold.gamma, 90));
    ASSERT_TRUE(tilt.read(0, moved.beta, moved.gamma, 90));
    EXPECT_GT(tilt.rollAxis(), 0.2f);
    EXPECT_GT(tilt.pitchAxis(), 0.2f);
    const float before = tilt.rollAxis();
    tilt.recentre();
    EXPECT_FALSE(tilt.calibrated());
    EXPECT_EQ(tilt.rollAxis(), before);  // unchanged until the next reading
    ASSERT_TRUE(tilt.read(0, moved.beta, moved.gamma, 90));
    EXPECT_TRUE(tilt.calibrated());
    EXPECT_NEAR(tilt.rollAxis(), 0.0f, 1e-4f);
    EXPECT_NEAR(tilt.pitchAxis(), 0.0f, 1e-4f);
    ASSERT_TRUE(tilt.read(0, hold.beta, hold.gamma, 90));  // the old hold now reads as the other way
    EXPECT_LT(tilt.rollAxis(), -0.2f);
    EXPECT_LT(tilt.pitchAxis(), -0.2f);
}

}  // namespace
}  // namespace sky
