#pragma once
// The menu scene's controller: coins, the mode's level selection panel, settings and exit
// panels, the steering choice. (The rewarded coins, outside pages and consent join it with
// the ad and consent managers.)
#include "engine/component.h"

namespace sky {

class Text;

class MainMenuHandler : public Component {
public:
    static inline Ref<MainMenuHandler> instance;

    Ref<GameObject> MainMenu_Panel;
    Ref<GameObject> LevelSelction_Panel, LevelSelction_Panel2, LevelSelction_Panel3, LevelSelction_Panel4;
    Ref<GameObject> Loading_Panel;
    Ref<GameObject> Plane;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> ExitPanel;
    Ref<GameObject> SoundController;
    Ref<Text> CoinText;
    int TotalCoins = 0;

    void Play_Btn();
    void Select_mode(int num);
    void ModePlay();
    void SettingBtn();
    void SoundON();
    void SoundOff();
    void TiltControl();
    void ButtonsControl();
    void AddCoins_Menu();
    void Exit();
    void Exit_Yes();
    void ExitNo();
    void Event_Name(std::string) {}

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    int shownCoins_ = -1;
};

// The four level selection panels: picking a level and starting play.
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
