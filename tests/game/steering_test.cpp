// Steering the flight test plane: the on-screen buttons and the tilt axes set the bank and nose
// angles the plane aims at, the plane turns towards them, and the button flags outlive scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "support/test_world.h"

namespace sky {
namespace {

using Steer = AeroplaneUserControl4Axis;

struct Angles {
    float bank, nose;  // degrees: RollAngle (right wing down) and PitchAngle (nose down)
};

// The flight test scene, fresh, with its plane and buttons.
struct Cockpit {
    test::TestWorld w;
    AeroplaneController* plane = nullptr;

    Cockpit() {
        load();
        oneStep();  // the scene's start steps
    }
    void load() {
        EXPECT_TRUE(w->scenes().loadScene("flight_test"));
        plane = w->find("Plane")->getComponent<AeroplaneController>();
    }
    // Frames of 1/60 s until one physics step, so one Move, has run.
    void oneStep() {
        const double reached = w->time().fixedTime;
        while (w->time().fixedTime == reached) w->frame(1.0f / 60.0f);
    }
    // "+UP" presses the UP button like a finger, "-UP" lifts the finger.
    void touch(const std::vector<std::string>& actions) {
        for (const std::string& a : actions) {
            const std::string button = "Canvas/" + a.substr(1);
            EXPECT_TRUE(a[0] == '+' ? w->ui().press(button) : w->ui().release(button)) << a;
        }
    }
    // The angles the steering aims at. Move receives target - angle, limited to +-1 rad; with
    // the angles the steering reads set close to `near`, that correction stays inside the
    // limit and gives the target back exactly.
    Angles targetNear(Angles near) {
        const float bank = near.bank * kDeg2Rad - 0.3f, nose = near.nose * kDeg2Rad + 0.2f;
        plane->RollAngle = bank;
        plane->PitchAngle = nose;
        oneStep();
        return {(plane->RollInput + bank) * kRad2Deg, (plane->PitchInput + nose) * kRad2Deg};
    }
};

void expectAngles(Angles seen, Angles expected) {
    EXPECT_NEAR(seen.bank, expected.bank, 1e-3f);
    EXPECT_NEAR(seen.nose, expected.nose, 1e-3f);
}

TEST(Steering, ButtonsAndTiltSetTheTargetAngles) {
    struct Case {
        std::string name;
        std::vector<std::string> touches;
        Angles target;
        int savedButtonControls = 1;
        bool controls = true;
        float mouseX = 0.0f, mouseY = 0.0f;
    };
    const std::vector<Case> cases = {
        {"nothing held", {}, {0, 0}},
        {"UP released", {"+UP", "-UP"}, {0, -20}},
        {"Down released", {"+Down", "-Down"}, {0, -20}},
        {"UP", {"+UP"}, {0, 80}},
        {"Down", {"+Down"}, {0, -80}},
        {"Down after UP released", {"+UP", "-UP", "+Down"}, {0, -80}},
        {"Left", {"+Left"}, {-80, -56}},
        {"Right", {"+Right"}, {80, -56}},
        {"Right released", {"+Right", "-Right"}, {0, 0}},
        {"UP and Left", {"+UP", "+Left"}, {-80, -56}},
        {"Down and Right", {"+Down", "+Right"}, {80, -56}},
        {"Left and Right", {"+Right", "+Left"}, {-80, -56}},
        {"buttons win over tilt", {"+UP"}, {0, 80}, 1, true, 0.5f, -0.5f},
        {"buttons not allowed: tilt", {"+UP"}, {40, 0}, 1, false, 0.5f, 0.0f},
        {"tilt chosen in the menu", {"+Right"}, {-20, 40}, 0, true, -0.25f, 0.5f},
        {"unknown choice: tilt", {"+Right"}, {8, -8}, 2, true, 0.1f, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cockpit k;
        k.w->store().setInt("ButtonControls", c.savedButtonControls);
        Steer::Controls = c.controls;
        k.w->input().setAxis("Mouse X", c.mouseX);
        k.w->input().setAxis("Mouse Y", c.mouseY);
        k.touch(c.touches);
        expectAngles(k.targetNear(c.target), c.target);
    }
}

TEST(Steering, AtTheTargetTheSteeringSendsNothingAndTheModelLevels) {
    struct Case {
        std::string name;
        std::vector<std::string> touches;
        bool controls;
        float mouseX, mouseY;
        float targetBank, targetNose;  // degrees
    };
    // Commands of 1, 0.5 and 0.25 give targets that the steering's float products reach
    // exactly in any order, so its corrections come out exactly zero.
    const std::vector<Case> cases = {
        {"buttons, UP", {"+UP"}, true, 0, 0, 0, 80},
        {"buttons, after a pitch release", {"+UP", "-UP"}, true, 0, 0, 0, -20},
        {"tilt", {}, false, 0.5f, -0.25f, 40, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cockpit k;
        Steer::Controls = c.controls;
        k.w->input().setAxis("Mouse X", c.mouseX);
        k.w->input().setAxis("Mouse Y", c.mouseY);
        k.touch(c.touches);
        // The plane flies banked; the steering reads angles right at its target.
        k.plane->getComponent<RigidBody>()->setRotation(glm::angleAxis(-0.4f, kForward));
        k.plane->RollAngle = c.targetBank * kDeg2Rad;
        k.plane->PitchAngle = c.targetNose * kDeg2Rad;
        k.oneStep();
        const float bank = k.plane->RollAngle, nose = k.plane->PitchAngle;
        ASSERT_NEAR(bank, 0.4f, 0.01f);
        EXPECT_NEAR(k.plane->RollInput, -bank * 0.2f, 1e-6f);
        EXPECT_NEAR(k.plane->PitchInput, -nose * 0.2f - std::sin(bank) * std::sin(bank) * 0.5f, 1e-6f);
    }
}

TEST(Steering, YawThrottleAndAirBrakesComeFromTheAxesInBothSchemes) {
    for (bool buttons : {true, false}) {
        SCOPED_TRACE(buttons ? "buttons" : "tilt");
        Cockpit k;
        Steer::Controls = buttons;
        k.touch({"+Right"});
        k.w->input().setAxis("Horizontal", 0.3f);
        k.w->input().setAxis("Vertical", -0.5f);
        k.w->input().setButton("Fire1", true);
        k.oneStep();
        EXPECT_FLOAT_EQ(k.plane->YawInput, 0.3f);
        EXPECT_FLOAT_EQ(k.plane->ThrottleInput, -0.5f);
        EXPECT_TRUE(k.plane->AirBrakes);
    }
}

TEST(Steering, HeldRightBanksTheRightWingDownAndLeftMirrorsIt) {
    // Bank angles every quarter second over 2 s; one cockpit at a time, the flags are shared.
    auto banks = [](const std::string& button) {
        Cockpit k;
        k.touch({"+" + button});
        std::vector<float> out;
        for (int quarter = 0; quarter < 8; ++quarter) {
            k.w.run(0.25);
            out.push_back(k.plane->RollAngle * kRad2Deg);
        }
        return out;
    };
    const std::vector<float> right = banks("Right"), left = banks("Left");
    for (size_t i = 0; i < right.size(); ++i) {
        SCOPED_TRACE(testing::Message() << (i + 1) * 0.25 << " s");
        if (i < 5) {
            EXPECT_GT(right[i], (i ? right[i - 1] : 0.0f) + 3.0f);  // rolling in
        }
        EXPECT_NEAR(left[i], -right[i], 1e-3f);
    }
    EXPECT_GT(right.back(), 60.0f);
    EXPECT_LT(right.back(), 110.0f);
}

TEST(Steering, PitchButtonsTurnTheNoseToTheirTargets) {
    struct Case {
        std::string button;
        float target;  // PitchAngle in degrees; negative is above the horizon
    };
    for (const Case& c : std::vector<Case>{{"Down", -80}, {"UP", 80}}) {
        SCOPED_TRACE(c.button);
        Cockpit k;
        k.touch({"+" + c.button});
        k.w.run(1.0);
        EXPECT_GT(k.plane->PitchAngle * kRad2Deg / c.target, 0.4f);  // well on its way
        k.w.run(4.0);
        EXPECT_NEAR(k.plane->PitchAngle * kRad2Deg, c.target, 1.0f);
        EXPECT_NEAR(k.plane->RollAngle, 0.0f, 1e-3f);
    }
}

TEST(Steering, AfterAPitchReleaseThePlaneSettlesIntoATwentyDegreeClimb) {
    for (std::string button : {"UP", "Down"}) {
        SCOPED_TRACE(button);
        Cockpit k;
        k.touch({"+" + button});
        k.w.run(0.5);
        k.touch({"-" + button});
        k.w.run(5.0);
        EXPECT_NEAR(k.plane->PitchAngle * kRad2Deg, -20.0f, 0.5f);
        const float height = k.plane->gameObject().transform().position().y;
        k.w.run(1.0);
        EXPECT_GT(k.plane->gameObject().transform().position().y, height + 10.0f);
    }
}

TEST(Steering, WithNothingPressedThePlaneLevelsToTheHorizon) {
    Cockpit k;
    // Right wing down by 0.5 rad and the nose below the horizon.
    const Quat banked = glm::angleAxis(0.25f, kRight) * glm::angleAxis(-0.5f, kForward);
    k.plane->getComponent<RigidBody>()->setRotation(banked);
    k.oneStep();
    EXPECT_GT(k.plane->RollAngle, 0.4f);
    EXPECT_GT(k.plane->PitchAngle, 0.2f);
    k.w.run(8.0);
    EXPECT_NEAR(k.plane->RollAngle * kRad2Deg, 0.0f, 1.0f);
    EXPECT_NEAR(k.plane->PitchAngle * kRad2Deg, 0.0f, 1.0f);
}

TEST(Steering, APitchReleaseIsForgottenWhenTheNextPlaneIsCreated) {
    Cockpit k;
    k.touch({"+UP", "-UP"});
    expectAngles(k.targetNear({0, -20}), {0, -20});
    Steer::uppressRollLeft = Steer::uppressRollRight = true;
    k.load();
    EXPECT_FALSE(Steer::uppress);
    EXPECT_FALSE(Steer::uppressRollLeft);
    EXPECT_FALSE(Steer::uppressRollRight);
    expectAngles(k.targetNear({0, 0}), {0, 0});
}

TEST(Steering, AButtonHeldAcrossASceneLoadKeepsItsFlagUntilReleased) {
    struct Case {
        std::string button;
        bool* flag;
        Angles target;
    };
    const std::vector<Case> cases = {
        {"UP", &Steer::up, {0, 80}},
        {"Down", &Steer::Low, {0, -80}},
        {"Left", &Steer::Left, {-80, -56}},
        {"Right", &Steer::Right, {80, -56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Cockpit k;
        k.touch({"+" + c.button});
        k.load();  // the finger is still down
        EXPECT_TRUE(*c.flag);
        expectAngles(k.targetNear(c.target), c.target);
        // Only a release of a button of the new scene lets go.
        k.touch({"+" + c.button, "-" + c.button});
        EXPECT_FALSE(*c.flag);
    }
}

}  // namespace
}  // namespace sky
