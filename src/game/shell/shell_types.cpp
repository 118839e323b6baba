#include "game/shell/shell_types.h"

#include "engine/class_flags.h"
#include "engine/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/button.h"
#include "game/shell/async_loading.h"
#include "game/shell/back_key.h"
#include "game/shell/main_menu_handler.h"
#include "game/shell/pre_scene.h"
#include "game/shell/preference_manager.h"
#include "game/shell/tilt_status.h"

namespace sky {

void registerShellTypes() {
    auto& r = TypeRegistry::global();
    r.add<PreferenceManager>("PreferenceManager");
    r.add<TiltStatus>("TiltStatus")
        .field("notice", &TiltStatus::notice)
        .field("tiltButton", &TiltStatus::tiltButton)
        .op("Recentre", &TiltStatus::Recentre);
    r.add<BackKey>("BackKey")
        .field("button", &BackKey::button)
        .field("blockers", &BackKey::blockers)
        .field("pauseOnFocusLoss", &BackKey::pauseOnFocusLoss)
        .op("Back", &BackKey::Back);
    r.add<PreScene>("PreScene")
        .field("LoadingPanel", &PreScene::LoadingPanel)
        .field("privacyPanel", &PreScene::privacyPanel)
        .field("privacyPolicyUrl", &PreScene::privacyPolicyUrl)
        .op("PrivacyAccept", &PreScene::PrivacyAccept)
        .op("PrivacyRead", &PreScene::PrivacyRead)
        .op("LoadScene", &PreScene::LoadScene);
    r.add<ZebAsync_Loading>("ZebAsync_Loading")
        .field("loadingSlider", &ZebAsync_Loading::loadingSlider)
        .field("loadingText", &ZebAsync_Loading::loadingText)
        .op("loadButton", &ZebAsync_Loading::loadButton)
        .op("loadButtonForMainMenu", &ZebAsync_Loading::loadButtonForMainMenu);
    using M = MainMenuHandler;
    r.add<M>("MainMenuHandler")
        .field("MainMenu_Panel", &M::MainMenu_Panel)
        .field("LevelSelction_Panel", &M::LevelSelction_Panel)
        .field("LevelSelction_Panel2", &M::LevelSelction_Panel2)
        .field("LevelSelction_Panel3", &M::LevelSelction_Panel3)
        .field("LevelSelction_Panel4", &M::LevelSelction_Panel4)
        .field("Loading_Panel", &M::Loading_Panel)
        .field("Plane", &M::Plane)
        .field("SettingPanel", &M::SettingPanel)
        .field("ExitPanel", &M::ExitPanel)
        .field("SoundController", &M::SoundController)
        .field("CoinText", &M::CoinText)
        .op("Play_Btn", &M::Play_Btn)
        .op("Select_mode", &M::Select_mode)
        .op("ModePlay", &M::ModePlay)
        .op("SettingBtn", &M::SettingBtn)
        .op("SoundON", &M::SoundON)
        .op("SoundOff", &M::SoundOff)
        .op("TiltControl", &M::TiltControl)
        .op("ButtonsControl", &M::ButtonsControl)
        .op("AddCoins_Menu", &M::AddCoins_Menu)
        .op("Exit", &M::Exit)
        .op("Exit_Yes", &M::Exit_Yes)
        .op("ExitNo", &M::ExitNo);
    using L = ZebLevelSelectionManager;
    r.add<L>("ZebLevelSelectionManager")
        .field("Levels", &L::Levels)
        .field("Mode2_Levels", &L::Mode2_Levels)
        .field("Mode3_Levels", &L::Mode3_Levels)
        .field("Mode4_Levels", &L::Mode4_Levels)
        .field("EarningText", &L::EarningText)
        .field("EarningText2", &L::EarningText2)
        .field("EarningText3", &L::EarningText3)
        .field("EarningText4", &L::EarningText4)
        .op("selectedLevel", &L::selectedLevel)
        .op("Mode2_selectedLevel", &L::Mode2_selectedLevel)
        .op("Mode3_selectedLevel", &L::Mode3_selectedLevel)
        .op("Mode4_selectedLevel", &L::Mode4_selectedLevel)
        .op("play_LevelSelection", &L::play_LevelSelection)
        .op("Mode2_play_LevelSelection", &L::Mode2_play_LevelSelection)
        .op("Mode3_play_LevelSelection", &L::Mode3_play_LevelSelection)
        .op("Mode4_play_LevelSelection", &L::Mode4_play_LevelSelection)
        .op("Unlocl_levels", &L::Unlocl_levels)
        .op("Set_Levels", &L::Set_Levels);

    ClassFlags::registerReset([] {
        ZebAsync_Loading::instance = nullptr;
        MainMenuHandler::instance = nullptr;
        ZebLevelSelectionManager::instance = nullptr;
    });
}

}  // namespace sky
