// The on-screen steering buttons show what they do to the nose: held down in flight, the
// button whose icon shows the nose going down pushes it down, and the other pulls it up,
// whatever the buttons are called.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/state/saved_settings.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(SteeringIcons, EachPitchButtonShowsWhatItDoesToTheNose) {
    int seen = 0;
    for (const char* path : {"Canvas/UP", "Canvas/Down"}) {
        SCOPED_TRACE(path);
        test::TestWorld w;
        saved::Mode.set(w->store(), 0);
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w.run(1.0);
        GameObject* button = w->find(path);
        GameObject* plane = w->find("Player1");
        ASSERT_TRUE(button && plane);
        const auto* flight = plane->getComponent<AeroplaneController>();
        ASSERT_NE(flight, nullptr);
        const float before = flight->PitchAngle;  // positive: the nose below the horizon
        ASSERT_TRUE(w->ui().press(path));
        w.run(1.0);
        ASSERT_TRUE(w->ui().release(path));
        const bool noseWentDown = flight->PitchAngle > before + 0.05f;
        const bool noseWentUp = flight->PitchAngle < before - 0.05f;
        ASSERT_TRUE(noseWentDown || noseWentUp) << "the button moves the nose";
        EXPECT_EQ(button->getComponent<Image>()->sprite, noseWentDown ? "nose_down" : "nose_up");
        ++seen;
    }
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace sky
