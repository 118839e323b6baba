// The flight test scene's on-screen buttons: where they sit and what a touch there hits.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(UiScene, TheFlightTestButtonsSitWhereTheyAlwaysWere) {
    test::TestWorld w;
    ASSERT_TRUE(w->scenes().loadScene("flight_test"));
    struct Case {
        const char* path;
        Rect rect;
    };
    for (const Case& c : {Case{"Canvas/UP", {{1100, 220}, {120, 120}}}, Case{"Canvas/Down", {{1100, 40}, {120, 120}}},
                          Case{"Canvas/Left", {{40, 100}, {120, 120}}}, Case{"Canvas/Right", {{200, 100}, {120, 120}}}}) {
        SCOPED_TRACE(c.path);
        GameObject* o = w->find(c.path);
        ASSERT_TRUE(o);
        EXPECT_EQ(uiScreenRectOf(*o), c.rect);
        EXPECT_EQ(w->ui().hitTest(c.rect.center()), o);
    }
}

}  // namespace
}  // namespace sky
