#pragma once
// The kinds of reward that the AdMob manager's reward-status operations store under the
// saved key "RewardType".
#include <cstdint>

namespace sky {

enum class RewardType : int32_t {
    reward1 = 0,
    SkipAnimation = 1,
    WeaponFunc = 2,
    BatActive = 3,
    OnEnteringCarBtnPress = 4,
    Reward500Coins = 5,
    watch_videotounlock = 6,
    OnWatchVideoSuccess = 7,
    FrypanRewarded = 8,
    WaterBalloonRewarded = 9,
    BalloonRewarded = 10,
    helicopterEnter = 11,
    GliderEnter = 12,
    chestReward = 13,
};

}  // namespace sky
