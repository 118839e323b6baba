/*
 * Fills the global type registry with the shell's components, tying each type, field and operation
 * to a string name. Fields are given as member pointers and operations as method pointers, so the
 * registry can reach them on an instance by name. Members left out, such as timers and last-shown
 * values, are run-time state that the components set themselves. After the types, the resets of
 * the static instance references are registered.
 */
#include "game/shell/shell_types.h"

#include "engine/class_flags.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/button.h"
#include "game/shell/async_loading.h"
#include "game/shell/back_key.h"
#include "game/shell/main_menu_handler.h"
#include "game/shell/menu_flyby.h"
#include "game/shell/settings_view.h"
#include "game/shell/sound_setting.h"
#include "game/shell/pre_scene.h"
#include "game/shell/panel_toggle.h"
#include "game/shell/preference_manager.h"
#include "game/shell/tilt_settings.h"
#include "game/shell/tilt_status.h"

namespace sky {

// The strings are separate from the C++ identifiers: renaming a member leaves its registered name
// as it was, and changing a string breaks whatever looks the member up by the old one.
void registerShellTypes() {
    auto& r = TypeRegistry::global();
    // Nothing is listed beyond the type, because its functions are static and its key is a
    // constant.
    r.add<PreferenceManager>("PreferenceManager");
    r.add<TiltStatus>("TiltStatus")
        .field("notice", &TiltStatus::notice)
        .field("tiltButton", &TiltStatus::tiltButton)
        .op("Recentre", &TiltStatus::Recentre);
    r.add<BackKey>("BackKey")
        .field("buttons", &BackKey::buttons)
        .field("blockers", &BackKey::blockers)
        .field("pauseOnFocusLoss", &BackKey::pauseOnFocusLoss)
        .op("Back", &BackKey::Back);
    // PreScene schedules its own LoadScene by passing that name to invoke, so keep the operation's
    // string and those calls the same.
    r.add<PreScene>("PreScene")
        .field("LoadingPanel", &PreScene::LoadingPanel)
        .field("privacyPanel", &PreScene::privacyPanel)
        .field("loadingBar", &PreScene::loadingBar)
        .field("privacyPolicyUrl", &PreScene::privacyPolicyUrl)
        .op("PrivacyAccept", &PreScene::PrivacyAccept)
        .op("PrivacyRead", &PreScene::PrivacyRead)
        .op("LoadScene", &PreScene::LoadScene);
    // LoadingRoutine is not listed as an operation; the two button methods are.
    r.add<ZebAsync_Loading>("ZebAsync_Loading")
        .field("loadingSlider", &ZebAsync_Loading::loadingSlider)
        .field("loadingText", &ZebAsync_Loading::loadingText)
        .op("loadButton", &ZebAsync_Loading::loadButton)
        .op("loadButtonForMainMenu", &ZebAsync_Loading::loadButtonForMainMenu);
    using M = MainMenuHandler;
    // Select_mode takes an int and Event_Name a string, while the other operations take no
    // argument. TotalCoins is left out because onUpdate overwrites it from the store.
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
        .field("moreAppsUrl", &M::moreAppsUrl)
        .field("rateUsUrl", &M::rateUsUrl)
        .field("privacyPolicyUrl", &M::privacyPolicyUrl)
        .field("planeSelectionScene", &M::planeSelectionScene)
        .op("Play_Btn", &M::Play_Btn)
        .op("Select_mode", &M::Select_mode)
        .op("ModePlay", &M::ModePlay)
        .op("SettingBtn", &M::SettingBtn)
        .op("SoundON", &M::SoundON)
        .op("SoundOff", &M::SoundOff)
        .op("TiltControl", &M::TiltControl)
        .op("ButtonsControl", &M::ButtonsControl)
        .op("Rewarded_Coins", &M::Rewarded_Coins)
        .op("AddCoins_Menu", &M::AddCoins_Menu)
        .op("moreApps", &M::moreApps)
        .op("rateUs", &M::rateUs)
        .op("Privacy", &M::Privacy)
        .op("Show_Consent", &M::Show_Consent)
        .op("Exit", &M::Exit)
        .op("Exit_Yes", &M::Exit_Yes)
        .op("ExitNo", &M::ExitNo)
        .op("Event_Name", &M::Event_Name)
        .op("Planes_Btn", &M::Planes_Btn);
    // With the header's defaults, radius 90 and speed 24, one loop takes 2π × 90 / 24, about 23.6
    // seconds. place raises a radius or driftSeconds below 1 to 1, so a zero set here does not
    // divide by zero.
    r.add<MenuFlyby>("MenuFlyby")
        .field("plane", &MenuFlyby::plane)
        .field("camera", &MenuFlyby::camera)
        .field("center", &MenuFlyby::center)
        .field("radius", &MenuFlyby::radius)
        .field("speed", &MenuFlyby::speed)
        .field("bank", &MenuFlyby::bank)
        .field("cameraDistance", &MenuFlyby::cameraDistance)
        .field("driftSeconds", &MenuFlyby::driftSeconds)
        .field("screenOffset", &MenuFlyby::screenOffset)
        .field("propellerTurnsPerSecond", &MenuFlyby::propellerTurnsPerSecond)
        .field("skybox", &MenuFlyby::skybox);
    // Only the widgets are listed; the settings they show come from the store.
    r.add<SettingsView>("SettingsView")
        .field("SoundOn", &SettingsView::SoundOn)
        .field("SoundOff", &SettingsView::SoundOff)
        .field("Tilt", &SettingsView::Tilt)
        .field("Buttons", &SettingsView::Buttons)
        .field("InvertPitch", &SettingsView::InvertPitch);
    // Has no fields or operations, as its whole work happens in onCreate.
    r.add<SoundSetting>("SoundSetting");
    // Needs no field for a target, since each operation acts on the object that carries the
    // component.
    r.add<PanelToggle>("PanelToggle")
        .op("Show", &PanelToggle::Show)
        .op("Hide", &PanelToggle::Hide)
        .op("Toggle", &PanelToggle::Toggle);
    r.add<sound_Controller>("sound_Controller");
    r.add<prefsenabled>("prefsenabled");
    // SetSensitivity takes the percentage as a float, while the Down and Up operations move by one
    // fixed step.
    r.add<TiltSettingsPanel>("TiltSettingsPanel")
        .field("SensitivityText", &TiltSettingsPanel::SensitivityText)
        .field("InvertPitchText", &TiltSettingsPanel::InvertPitchText)
        .field("SensitivitySlider", &TiltSettingsPanel::SensitivitySlider)
        .op("SetSensitivity", &TiltSettingsPanel::SetSensitivity)
        .op("SensitivityDown", &TiltSettingsPanel::SensitivityDown)
        .op("SensitivityUp", &TiltSettingsPanel::SensitivityUp)
        .op("ToggleInvertPitch", &TiltSettingsPanel::ToggleInvertPitch);

    // Static references do not end with the World that filled them. If an old music object still
    // resolved through this one, the next would take itself for a second copy and be removed.
    ClassFlags::registerReset(&sound_Controller::resetClassFlags);
    // The lambda captures nothing and clears both remaining instances; a new static reference in a
    // shell class needs its reset added here too.
    ClassFlags::registerReset([] {
        ZebAsync_Loading::instance = nullptr;
        MainMenuHandler::instance = nullptr;
    });
}

}  // namespace sky
