/*
 * Describes the gameplay components to the global type registry, pairing strings with member
 * pointers for fields and with methods for ops. It also registers the resets for class-level
 * state, which belongs to no single component and so is not described as a field. The strings are
 * separate from the C++ names: renaming a member leaves its string alone, while changing a string
 * breaks data that uses the old one.
 */
#include "game/gameplay/gameplay_types.h"

#include "engine/class_flags.h"
#include "engine/audio_source.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/equipment/auto_cam.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/gameplay/buttons_controller.h"
#include "game/gameplay/engine_sound.h"
#include "game/gameplay/flight_bounds.h"
#include "game/gameplay/flight_test_rig.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/mission_progress.h"
#include "game/gameplay/mission_trigger_types.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/gameplay/steer_with_panel.h"
#include "game/gameplay/typing_style.h"
#include "game/gameplay/win_rewards.h"

namespace sky {

// Has no guard of its own; registerGameTypes makes sure it runs once, so the types and resets are
// not added again.
void registerGameplayTypes() {
    // Taken by reference, so the additions go into the shared registry and not into a copy.
    auto& r = TypeRegistry::global();
    using A = AeroplaneController;
    // Besides the tuning values, only Throttle and SpeedEngine are exposed from the model's state.
    // Values such as ForwardSpeed and RollAngle stay out, though other components read them in
    // code. The two ops set and clear the same immobilized flag.
    r.add<A>("AeroplaneController")
        .field("m_MaxEnginePower", &A::m_MaxEnginePower)
        .field("m_Lift", &A::m_Lift)
        .field("m_ZeroLiftSpeed", &A::m_ZeroLiftSpeed)
        .field("m_RollEffect", &A::m_RollEffect)
        .field("m_PitchEffect", &A::m_PitchEffect)
        .field("m_YawEffect", &A::m_YawEffect)
        .field("m_BankedTurnEffect", &A::m_BankedTurnEffect)
        .field("m_AerodynamicEffect", &A::m_AerodynamicEffect)
        .field("m_AutoTurnPitch", &A::m_AutoTurnPitch)
        .field("m_AutoRollLevel", &A::m_AutoRollLevel)
        .field("m_AutoPitchLevel", &A::m_AutoPitchLevel)
        .field("m_AirBrakesEffect", &A::m_AirBrakesEffect)
        .field("m_ThrottleChangeSpeed", &A::m_ThrottleChangeSpeed)
        .field("m_DragIncreaseFactor", &A::m_DragIncreaseFactor)
        .field("Throttle", &A::Throttle)
        .field("SpeedEngine", &A::SpeedEngine)
        .op("Immobilize", &A::Immobilize)
        .op("Reset", &A::Reset);
    // Both limits are in degrees; the control converts them to radians when it works out a
    // correction. The steering flags are static members and therefore not fields here; the reset
    // registered at the end of this function clears them.
    r.add<AeroplaneUserControl4Axis>("AeroplaneUserControl4Axis")
        .field("maxRollAngle", &AeroplaneUserControl4Axis::maxRollAngle)
        .field("maxPitchAngle", &AeroplaneUserControl4Axis::maxPitchAngle);
    using B = buttonscontroller;
    // The ops come in pairs, one press and one release for each direction. A new direction needs
    // both, or its flag has no handler to clear it.
    r.add<B>("buttonscontroller")
        .op("UP_pointerDown", &B::UP_pointerDown)
        .op("UP_pointerUp", &B::UP_pointerUp)
        .op("Down_pointerDown", &B::Down_pointerDown)
        .op("Down_pointerUp", &B::Down_pointerUp)
        .op("Right_pointerDown", &B::Right_pointerDown)
        .op("Right_pointerUp", &B::Right_pointerUp)
        .op("Left_pointerDown", &B::Left_pointerDown)
        .op("Left_pointerUp", &B::Left_pointerUp);
    // The running count is not exposed, so a counter starts from its initial 0 whatever the scene
    // data holds.
    r.add<TriggerCounter>("TriggerCounter").field("countTag", &TriggerCounter::countTag);
    // Reports need both a plane and a reportEvery above 0; with either absent the rig still sets
    // the steering mode.
    r.add<FlightTestRig>("FlightTestRig")
        .field("buttonSteering", &FlightTestRig::buttonSteering)
        .field("plane", &FlightTestRig::plane)
        .field("reportEvery", &FlightTestRig::reportEvery);
    using D = DidaHandler;
    // The Player field matters beyond the director: GameManager finds the plane through it when
    // pausing and resuming, so leaving it unset means the pause stops time without switching the
    // plane off. The win flag that FlightBounds reads is class-level state and is not listed here.
    r.add<D>("DidaHandler")
        .field("Mode1", &D::Mode1).field("Mode2", &D::Mode2).field("Mode3", &D::Mode3).field("Mode4", &D::Mode4)
        .field("AllObjectives", &D::AllObjectives)
        .field("currentLevel", &D::currentLevel)
        .field("otherskybox", &D::otherskybox)
        .field("Playerlist", &D::Playerlist)
        .field("Player", &D::Player)
        .field("Player1", &D::Player1).field("Player1_target", &D::Player1_target)
        .field("Player2", &D::Player2).field("Player2_target", &D::Player2_target)
        .field("Player3", &D::Player3).field("Player3_target", &D::Player3_target)
        .field("_slider", &D::_slider)
        .field("PlayerSpawnPiont", &D::PlayerSpawnPiont)
        .field("WinningCameras", &D::WinningCameras)
        .field("playercamera", &D::playercamera)
        .field("PlaneLevel4", &D::PlaneLevel4)
        .field("ControlCanvas", &D::ControlCanvas)
        .field("LevelText", &D::LevelText)
        .field("Camera", &D::Camera)
        .field("ControlPanel", &D::ControlPanel)
        .field("ButtonsControl", &D::ButtonsControl)
        .field("checkButtonControls", &D::checkButtonControls)
        .field("TypingText_Parent", &D::TypingText_Parent)
        .field("TypingText", &D::TypingText)
        .field("objectives", &D::objectives)
        .field("earntextmissionsuccess", &D::earntextmissionsuccess)
        .field("banner", &D::banner)
        .field("TargetKill", &D::TargetKill)
        .field("firebutton", &D::firebutton)
        .field("levelwiseCheckpoint_Counter", &D::levelwiseCheckpoint_Counter)
        .field("tiltControls", &D::tiltControls)
        .field("mode2levels", &D::mode2levels)
        .field("mode3levels", &D::mode3levels)
        .field("mode4levels", &D::mode4levels)
        .field("MiniMap", &D::MiniMap)
        .field("_autocam", &D::_autocam)
        .op("skyboxOn", &D::skyboxOn)
        .op("level_caseScenerio", &D::level_caseScenerio)
        .op("Set_Currentlevel", &D::Set_Currentlevel)
        .op("Set_Currentlevel_Mode3", &D::Set_Currentlevel_Mode3)
        .op("ControlsButton", &D::ControlsButton)
        .op("ControlsTilt", &D::ControlsTilt)
        .op("Settingbutton", &D::Settingbutton)
        .op("GameLevelComplete", &D::GameLevelComplete)
        .op("wait", &D::wait);
    using G = GameManager;
    // The loading flag is left out because onStart sets it to false anyway. LoadingPanel is shown
    // by both NextBtn and HomeBtn before they call the loader; if it is unset, loading goes ahead
    // without it.
    r.add<G>("GameManager")
        .field("LoadingPanel", &G::LoadingPanel)
        .field("loadingimage", &G::loadingimage)
        .op("GamePause", &G::GamePause)
        .op("ReSumeBtn", &G::ReSumeBtn)
        .op("ReStartBtn", &G::ReStartBtn)
        .op("ReStartBtn_GamePlay", &G::ReStartBtn_GamePlay)
        .op("NextBtn", &G::NextBtn)
        .op("HomeBtn", &G::HomeBtn)
        .op("Rewarded_Coins", &G::Rewarded_Coins)
        .op("AddCoins_gameplay", &G::AddCoins_gameplay);
    using P = PlaneExplosionController;
    // Several of these references are used by other components through the shared instance.
    // GameManager hides the two result panels and zeroes Slide, and FlightBounds takes an active
    // GameCompletePanel as a sign that the flight is won and stops enforcing the edges and the
    // sea.
    r.add<P>("PlaneExplosionController")
        .field("explosionParticles", &P::explosionParticles)
        .field("explosionParticles1", &P::explosionParticles1)
        .field("GameFailPanel", &P::GameFailPanel)
        .field("GameCompletePanel", &P::GameCompletePanel)
        .field("Inapp_Failed", &P::Inapp_Failed)
        .field("Inapp_Sucess", &P::Inapp_Sucess)
        .field("WinningParticals", &P::WinningParticals)
        .field("PlayerCam", &P::PlayerCam)
        .field("Can", &P::Can)
        .field("Slide", &P::Slide)
        .field("FailReason", &P::FailReason)
        .op("wait", &P::wait)
        .op("WinningWait", &P::WinningWait)
        .op("LevelSuccess", &P::LevelSuccess);
    r.add<SteerWithPanel>("SteerWithPanel")
        .field("buttonsMark", &SteerWithPanel::buttonsMark)
        .field("tiltMark", &SteerWithPanel::tiltMark)
        .op("Close", &SteerWithPanel::Close);
    r.add<CrashCause>("CrashCause").field("reason", &CrashCause::reason);
    using FB = FlightBounds;
    // Unset references switch off parts of the checks: without a sea there is no sea crash, and
    // without a warning or its count the countdown still runs but is not displayed. The bounds
    // give world x and z. The countdown itself is private and starts as inside.
    r.add<FB>("FlightBounds")
        .field("sea", &FB::sea)
        .field("worldMin", &FB::worldMin)
        .field("worldMax", &FB::worldMax)
        .field("waterZones", &FB::waterZones)
        .field("warning", &FB::warning)
        .field("warningCount", &FB::warningCount)
        .field("turnBackSeconds", &FB::turnBackSeconds)
        .field("clearance", &FB::clearance);
    // The last two op names differ only by the final digit, so a binding must spell out exactly
    // the one it wants.
    r.add<CompleteLevel>("CompleteLevel")
        .field("collider", &CompleteLevel::collider)
        .field("cutScene", &CompleteLevel::cutScene)
        .op("Level_Success", &CompleteLevel::Level_Success)
        .op("OnCutScene_Closed", &CompleteLevel::OnCutScene_Closed)
        .op("OnCutScene_Closed2", &CompleteLevel::OnCutScene_Closed2);
    // This panel reference is separate from the field of the same name on
    // PlaneExplosionController. GameManager and FlightBounds read that one, so setting this one
    // does not affect them.
    r.add<LevelComplete>("LevelComplete").field("GameCompletePanel", &LevelComplete::GameCompletePanel);
    r.add<TypingStyle>("TypingStyle")
        .field("message", &TypingStyle::message)
        .field("startdelay", &TypingStyle::startdelay)
        .field("typingDelay", &TypingStyle::typingDelay)
        .field("source", &TypingStyle::source);
    r.add<CountdownController>("CountdownController")
        .field("countdownTime", &CountdownController::countdownTime)
        .field("countdownDisplay", &CountdownController::countdownDisplay)
        .field("tickSound", &CountdownController::tickSound)
        .field("goSound", &CountdownController::goSound);
    // The values form two low and high pairs, between which the throttle picks the pitch and the
    // volume.
    r.add<EngineSound>("EngineSound")
        .field("minPitch", &EngineSound::minPitch)
        .field("maxPitch", &EngineSound::maxPitch)
        .field("minVolume", &EngineSound::minVolume)
        .field("maxVolume", &EngineSound::maxVolume);
    // The mission triggers are described by a function of their own, called here so that
    // registering the gameplay types covers them as well.
    registerMissionTriggerTypes();
    using W = WinRewards;
    r.add<W>("WinRewards")
        .field("panel", &W::panel)
        .field("stars", &W::stars)
        .field("timeText", &W::timeText)
        .field("bestText", &W::bestText)
        .field("earnedText", &W::earnedText)
        .field("balanceText", &W::balanceText)
        .field("newBest", &W::newBest)
        .field("celebration", &W::celebration)
        .field("tick", &W::tick)
        .field("parSpeed", &W::parSpeed)
        .field("parAllowance", &W::parAllowance)
        .field("fastShare", &W::fastShare)
        .field("countSeconds", &W::countSeconds)
        .field("starSeconds", &W::starSeconds);
    using M = MissionProgress;
    r.add<M>("MissionProgress")
        .field("group", &M::group)
        .field("counters", &M::counters)
        .field("pointer", &M::pointer)
        .field("arrow", &M::arrow)
        .field("distance", &M::distance)
        .field("notice", &M::notice)
        .field("flash", &M::flash)
        .field("blockers", &M::blockers)
        .field("keepClear", &M::keepClear)
        .field("wrongWaySign", &M::wrongWaySign)
        .field("waterButton", &M::waterButton)
        .field("bursts", &M::bursts)
        .field("sparkles", &M::sparkles)
        .field("noticeSeconds", &M::noticeSeconds);

    // This only hands over the function to be called at a reset; nothing is cleared now. A new
    // static flag in the class has to be added to resetClassFlags, or it would keep its value
    // across a reset.
    ClassFlags::registerReset(&AeroplaneUserControl4Axis::resetClassFlags);
    ClassFlags::registerReset(&DidaHandler::resetClassFlags);
    // These shared references are static and outlive the components they point to, so a reset must
    // drop them. GameManager sets its own again in onCreate, which means the reset has to come
    // before the new components are created, not after.
    ClassFlags::registerReset([] {
        PlaneExplosionController::instance = nullptr;
        TypingStyle::instace = nullptr;
        GameManager::instance = nullptr;
    });
}

}  // namespace sky
