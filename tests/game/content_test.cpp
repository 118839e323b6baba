// The shipped content: every scene file passes the loader's full check.
#include <gtest/gtest.h>

#include "engine/scene_manager.h"
#include "game/game_types.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(ContentCheck, ShippedContentIsSound) {
    registerGameTypes();
    auto problems = SceneManager::checkAll(test::shippedContent());
    std::string all;
    for (auto& p : problems) all += p.text() + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
}  // namespace sky
