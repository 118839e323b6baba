#pragma once
// The four level selection panels of the menu: lists of level buttons labelled
// "Mission N", open up to each mode's unlock index, a pick marker, the four play
// operations, and a rewarded video that opens one more level of the saved mode.
//
// A level button carries a Button and three children by position: 0 the selection marker,
// 1 the lock marker, 2 the label. An unlock index at or past the end of a list opens every
// button and marks the last one.
#include <vector>

#include "engine/component.h"

namespace sky {

class Text;

class ZebLevelSelectionManager : public Component {
public:
    static inline Ref<ZebLevelSelectionManager> instance;

    std::vector<Ref<GameObject>> Levels, Mode2_Levels, Mode3_Levels, Mode4_Levels;
    int UnlockLevelNo = 0, Mode2_UnlockLevelNo = 0, Mode3_UnlockLevelNo = 0, Mode4_UnlockLevelNo = 0;
    Ref<Text> EarningText, EarningText2, EarningText3, EarningText4;
    bool isclickLevel = false;

    void selectedLevel(int num) { pick(0, num); }
    void Mode2_selectedLevel(int num) { pick(1, num); }
    void Mode3_selectedLevel(int num) { pick(2, num); }
    void Mode4_selectedLevel(int num) { pick(3, num); }
    void play_LevelSelection() { play(0); }
    void Mode2_play_LevelSelection() { play(1); }
    void Mode3_play_LevelSelection() { play(2); }
    void Mode4_play_LevelSelection() { play(3); }
    void Rewarded_Levels();
    void Unlocl_levels();
    void Set_Levels();

protected:
    void onStart() override;
    void onUpdate() override;

private:
    std::vector<Ref<GameObject>>& list(int mode);
    int& unlockField(int mode);
    void refresh(int mode, bool labels, bool clearMarkers);
    void pick(int mode, int num);
    void play(int mode);
    int shownCoins_ = -1;
};

}  // namespace sky
