// The level lists show each won level's best stars: by level in mode 1, by layout in the
// endless modes (only on levels already won), and nothing on a level never won.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(LevelStars, EachWonLevelShowsItsBestStars) {
    test::TestWorld w;
    KeyValueStore& store = w->store();
    store.setInt("BestStars_M1_L1", 2);
    store.setInt("BestStars_M1_L3", 3);
    store.setInt("unlocked", 3);
    store.setInt("BestStars_M2_L2", 1);  // mode 2's second layout: levels 2, 8, 14, ...
    store.setInt("Mode2_unlocked", 8);   // levels 1 to 8 won
    ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
    w->frame(1.0f / 60);
    struct Case {
        int mode, level, stars;  // level counted from 1; 0 stars: none shown
    };
    const Case cases[] = {{1, 1, 2}, {1, 2, 0}, {1, 3, 3}, {1, 4, 0}, {2, 1, 0}, {2, 2, 1}, {2, 8, 1}, {2, 14, 0}, {3, 1, 0}};
    for (const Case& c : cases) {
        const std::string button =
            "Canvas/LevelSelection" + std::to_string(c.mode) + "/Level" + std::to_string(c.level) + "/Stars";
        SCOPED_TRACE(button);
        GameObject* stars = w->find(button);
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->activeSelf(), c.stars > 0);
        if (c.stars == 0) continue;
        for (int k = 1; k <= 3; ++k) {
            const Vec4 color = w->find(button + "/Star" + std::to_string(k))->getComponent<Image>()->color;
            EXPECT_EQ(color.r > 0.9f && color.a > 0.9f, k <= c.stars) << k;
        }
    }
}

}  // namespace
}  // namespace sky
