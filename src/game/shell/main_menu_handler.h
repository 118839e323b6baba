#pragma once
// The menu scene's controller: the coin balance, the mode's level selection panel, the
// settings and exit panels, the background sound switch, the steering choice, rewarded
// coins, the outside pages, and asking for the consent form again. `sound_Controller`
// keeps the one background music object alive across loads; `prefsenabled` counts how
// often its object is shown.
#include <string>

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

    // Scene settings: the outside pages, and the scene of the plane selection screen.
    std::string moreAppsUrl;
    std::string rateUsUrl;
    std::string privacyPolicyUrl;
    std::string planeSelectionScene = "PlaneSelection";

    void Play_Btn();
    void Select_mode(int num);
    void ModePlay();
    void SettingBtn();
    void SoundON();
    void SoundOff();
    void TiltControl();
    void ButtonsControl();
    void Rewarded_Coins();
    void AddCoins_Menu();
    void moreApps();
    void rateUs();
    void Privacy();
    void Show_Consent();
    void Exit();
    void Exit_Yes();
    void ExitNo();
    void Event_Name(std::string) {}
    // The planes button: the plane selection screen, loaded at once.
    void Planes_Btn();

    // The object the sound switch acts on: `SoundController`, or the music object that
    // already plays when the scene's own was removed as a second one.
    GameObject* soundObject() const;

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    void openPage(const std::string& url);
    int shownCoins_ = -1;
};

// The background music object: at set-up it survives scene loads. The first one lives for
// the process; a second one (each entry into the menu scene brings one) is removed at
// once, so the music never plays twice.
class sound_Controller : public Component {
public:
    static inline Ref<sound_Controller> instance;
    static void resetClassFlags() { instance = nullptr; }

protected:
    void onCreate() override;
    void onStart() override;
};

// Counts how often its object is shown: "Levelpref" += 1 each time it is enabled.
class prefsenabled : public Component {
protected:
    void onEnable() override;
};

}  // namespace sky
