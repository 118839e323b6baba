#pragma once
// The level director: reads the saved mode and level, picks the plane and camera target,
// activates the level's objects, places plane and camera, shows the level number and the
// objective, applies the special layouts, and records wins in the saved state.
#include <string>
#include <vector>

#include "engine/component.h"
#include "game/gameplay/level_records.h"

namespace sky {

class Text;
class Slider;
class AutoCam;

class DidaHandler : public Component {
public:
    static inline Ref<DidaHandler> instance;
    static inline bool iswin = false;
    static void resetClassFlags();

    Ref<GameObject> Mode1, Mode2, Mode3, Mode4;
    std::vector<Level> AllObjectives;
    int currentLevel = 0;
    std::vector<std::string> otherskybox;
    std::vector<Ref<GameObject>> Playerlist;
    Ref<GameObject> Player;
    Ref<GameObject> Player1, Player1_target;
    Ref<GameObject> Player2, Player2_target;
    Ref<GameObject> Player3, Player3_target;
    Ref<Slider> _slider;
    std::vector<Ref<GameObject>> PlayerSpawnPiont;
    std::vector<Ref<GameObject>> WinningCameras;
    Ref<GameObject> playercamera;
    Ref<GameObject> PlaneLevel4;
    std::vector<Ref<GameObject>> ControlCanvas;
    Ref<Text> LevelText;
    Ref<GameObject> Camera;
    Ref<GameObject> ControlPanel;
    std::vector<Ref<GameObject>> ButtonsControl;
    bool checkButtonControls = false;
    Ref<GameObject> TypingText_Parent;
    Ref<Text> TypingText;
    std::vector<std::string> objectives;
    Ref<Text> earntextmissionsuccess;
    Ref<GameObject> banner;
    int TargetKill = 0;
    Ref<GameObject> firebutton;
    int levelwiseCheckpoint_Counter = 0;
    std::vector<Ref<GameObject>> tiltControls;
    std::vector<Mode2Levels> mode2levels, mode3levels, mode4levels;
    Ref<GameObject> MiniMap;
    Ref<AutoCam> _autocam;

    void skyboxOn(int sky);
    void level_caseScenerio();
    void Set_Currentlevel(int num) { currentLevel = num % 6; }
    void Set_Currentlevel_Mode3(int num) { currentLevel = num % 5; }
    void ControlsButton();
    void ControlsTilt();
    void Settingbutton();
    void GameLevelComplete();
    void wait();
    Routine WaitAndPrint(float waitTime);

    // The mode record of the running level (modes 2 to 4), or nullptr.
    const Mode2Levels* modeEntry(const std::vector<Mode2Levels>& levels) const;
    // The objects of the running level (its route, gates, marks), or nullptr.
    GameObject* levelObject() const;
    // That level's "Route": its children are the points a player flies through, in order.
    GameObject* levelRoute() const;
    // The records of saved mode 1, 2 or 3 (modes 2 to 4); nullptr for any other mode.
    const std::vector<Mode2Levels>* levelsOfMode(int mode) const;

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    void setUpMode1();
    void setUpModeN(int mode);
    void setLevelText(const std::string& label);
    void startObjective(const std::string& text);
    void place(GameObject* object, GameObject* at);
    std::string coinsShown_;
    int coinsShownValue_ = -1;
};

}  // namespace sky
