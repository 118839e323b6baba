// The complete panel's rewards: stars for how the level was flown, the time, the best so
// far kept under the game's own keys, the coins the win paid counted into the balance, and
// a new best celebrated. Level 1 of mode 1 flown by the autopilot, which wins it in about
// half a minute, with the par set around that time.
#include <gtest/gtest.h>

#include <string>

#include "app/autopilot.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/win_rewards.h"
#include "game/state/saved_settings.h"
#include "support/test_world.h"

namespace sky {
namespace {

struct Win {
    test::TestWorld w;
    Autopilot pilot;
    WinRewards* rewards = nullptr;
    explicit Win(const std::filesystem::path& data, float parAllowance = -1.0f, float parSpeed = -1.0f)
        : w(test::shippedContent(), data), pilot(*w, Autopilot::Goal::FlyTheRoute) {
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", 0);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        rewards = w->findComponent<WinRewards>();
        EXPECT_NE(rewards, nullptr);
        if (parAllowance >= 0.0f) rewards->parAllowance = parAllowance;
        if (parSpeed > 0.0f) rewards->parSpeed = parSpeed;
        w->setPlatformEvents([this] { pilot.step(); });
        while (pilot.outcome() == Autopilot::Outcome::None && w->time().unscaledTime < 120.0) w->frame(1.0f / 60);
        EXPECT_EQ(pilot.outcome(), Autopilot::Outcome::Complete);
    }
    std::string text(const char* path) { return w->find(path)->getComponent<Text>()->text(); }
    bool shown(const char* path) { return w->find(path)->activeInHierarchy(); }
    int lit() {
        int n = 0;
        for (int k = 1; k <= 3; ++k) {
            const std::string path = "Canvas/CompletePanel/Stars/Star" + std::to_string(k);
            n += w->find(path)->getComponent<Image>()->color.b < 0.5f && w->find(path)->getComponent<Image>()->color.r > 0.9f;
        }
        return n;
    }
};

TEST(WinRewards, StarsComeFromTheTimeAgainstTheParAndAreShownOneByOne) {
    // The autopilot's time is the same in each run; the par moves round it.
    const auto data = test::freshTempDir("win-stars");
    float time = 0.0f, length = 0.0f;
    {
        Win first(data);
        time = first.rewards->flightSeconds();
        length = (first.rewards->parSeconds() - first.rewards->parAllowance) * first.rewards->parSpeed;
        ASSERT_GT(time, 10.0f);
        ASSERT_GT(length, 1000.0f) << "the route's length was measured";
    }
    struct Case {
        float par;  // the par the allowance makes, as a share of the flight's time
        int stars;
    };
    // Level 1 has no pickups: the third star is for a time within 85% of the par.
    for (const Case c : {Case{1.3f, 3}, Case{1.05f, 2}, Case{0.9f, 1}}) {
        SCOPED_TRACE(c.par);
        std::filesystem::remove_all(data);
        Win win(data, 0.0f, length / (time * c.par));
        EXPECT_EQ(win.rewards->starsEarned(), c.stars);
        EXPECT_EQ(win.lit(), 0) << "the stars light after the panel opens";
        win.w.run(0.4);
        EXPECT_EQ(win.lit(), 1);
        win.w.run(1.2);
        EXPECT_EQ(win.lit(), c.stars);
        EXPECT_EQ(win.w->store().getInt("BestStars_M1_L1"), c.stars);
    }
    std::filesystem::remove_all(data);
}

TEST(WinRewards, TheBestResultIsKeptAndANewBestIsCelebrated) {
    const auto data = test::freshTempDir("win-best");
    int tenths = 0;
    {
        // A first win: a new best, the coins counted from the old balance into the new.
        Win first(data);
        tenths = static_cast<int>(std::lround(first.rewards->flightSeconds() * 10.0f));
        EXPECT_TRUE(first.rewards->isNewBest());
        EXPECT_TRUE(first.shown("Canvas/CompletePanel/NewBest"));
        EXPECT_TRUE(first.shown("CameraRig/BestCelebration"));
        EXPECT_EQ(first.w->store().getInt("BestTime_M1_L1"), tenths);
        EXPECT_EQ(first.text("Canvas/CompletePanel/Time"), "Time " + WinRewards::clock(tenths));
        EXPECT_EQ(first.text("Canvas/CompletePanel/Best"), "Best " + WinRewards::clock(tenths));
        EXPECT_EQ(first.text("Canvas/CompletePanel/Earned"), "+1000");
        EXPECT_EQ(first.text("Canvas/CompletePanel/Balance"), "0");
        first.w.run(2.0);
        const int halfway = std::stoi(first.text("Canvas/CompletePanel/Balance"));
        EXPECT_GT(halfway, 0);
        EXPECT_LT(halfway, 1000);
        first.w.run(2.0);
        EXPECT_EQ(first.text("Canvas/CompletePanel/Balance"), "1000");
        // The panel's "+500 coins" video pays while it is up: its balance shows the payment.
        first.w->findComponent<GameManager>()->AddCoins_gameplay();
        first.w.run(0.1);
        EXPECT_EQ(first.text("Canvas/CompletePanel/Balance"), "1500");
        EXPECT_EQ(first.text("Canvas/CompletePanel/Earned"), "+1000") << "the win's own coins";
    }
    {
        // A faster best kept from before: not beaten, no badge, the best shown is the old one.
        KeyValueStore store(data);
        store.setInt("BestTime_M1_L1", 100);
        store.setInt("BestStars_M1_L1", 3);
    }
    {
        Win again(data);
        EXPECT_FALSE(again.rewards->isNewBest());
        EXPECT_FALSE(again.shown("Canvas/CompletePanel/NewBest"));
        EXPECT_FALSE(again.shown("CameraRig/BestCelebration"));
        EXPECT_EQ(again.text("Canvas/CompletePanel/Best"), "Best 0:10.0");
        EXPECT_EQ(again.w->store().getInt("BestTime_M1_L1"), 100);
        EXPECT_EQ(again.text("Canvas/CompletePanel/Earned"), "+0") << "level 1 is no longer the newest open level";
    }
    {
        KeyValueStore store(data);
        store.setInt("BestTime_M1_L1", 9999);
        store.setInt("BestStars_M1_L1", 1);
    }
    {
        Win faster(data);
        EXPECT_TRUE(faster.rewards->isNewBest());
        EXPECT_EQ(faster.w->store().getInt("BestTime_M1_L1"), tenths);
        EXPECT_EQ(faster.w->store().getInt("BestStars_M1_L1"), faster.rewards->starsEarned());
    }
    std::filesystem::remove_all(data);
}

TEST(WinRewards, TheClockReadsMinutesSecondsAndTenths) {
    const std::pair<int, const char*> cases[] = {{0, "0:00.0"}, {325, "0:32.5"}, {600, "1:00.0"}, {6543, "10:54.3"}, {-5, "0:00.0"}};
    for (auto [tenths, text] : cases) EXPECT_EQ(WinRewards::clock(tenths), text);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

TEST(WinRewards, AWonFlightFliesOnPastTheEdgeWithoutAWarningOrAFail) {
    const auto data = test::freshTempDir("win-edge");
    {
        Win win(data);
        bool warned = false;
        for (int k = 0; k < 15 * 60; ++k) {
            win.w->frame(1.0f / 60);
            warned = warned || win.shown("Canvas/TurnBack");
        }
        EXPECT_FALSE(warned);
        EXPECT_TRUE(win.shown("Canvas/CompletePanel"));
        EXPECT_FALSE(win.shown("Canvas/FailPanel"));
        EXPECT_FALSE(win.shown("Canvas/TurnBack"));
    }
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace sky
