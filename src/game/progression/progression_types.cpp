/*
 * Tells the type registry which fields and operations of the selection screens can be reached by
 * name, and registers the resets for their static state. The strings are the outward names and the
 * member pointers what they lead to, so a member can be renamed in C++ while its string stays.
 */
#include "game/progression/progression_types.h"

#include "engine/class_flags.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/progression/level_selection.h"
#include "game/progression/level_stars.h"
#include "game/progression/player_selection.h"

namespace sky {

void registerProgressionTypes() {
    auto& r = TypeRegistry::global();
    using L = ZebLevelSelectionManager;
    // Names must stay exactly as spelt, odd ones included, since data that uses them would no
    // longer match. The UnlockLevelNo fields are not listed: refresh fills them from the store.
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
        .op("Rewarded_Levels", &L::Rewarded_Levels)
        .op("Unlocl_levels", &L::Unlocl_levels)
        .op("Set_Levels", &L::Set_Levels);
    using Z = ZebPlayerSelection;
    // "EnableMenu" leads to EnableMenuAt, because a binding passes a path and not an object
    // pointer. isLocked and vehicleindex are running state and so are not offered as fields.
    r.add<Z>("ZebPlayerSelection")
        .field("PlayerList", &Z::PlayerList)
        .field("PlayersPrice", &Z::PlayersPrice)
        .field("totalEarningTxt", &Z::totalEarningTxt)
        .field("PlayerPrice", &Z::PlayerPrice)
        .field("playButton", &Z::playButton)
        .field("Lock", &Z::Lock)
        .field("BuyButton", &Z::BuyButton)
        .field("RewardButton", &Z::RewardButton)
        .field("insuficientCash", &Z::insuficientCash)
        .field("chosenMark", &Z::chosenMark)
        .field("MainMenu", &Z::MainMenu)
        .op("SelectPlayer", &Z::SelectPlayer)
        .op("NextPlayer", &Z::NextPlayer)
        .op("Previousplayer", &Z::Previousplayer)
        .op("Play", &Z::Play)
        .op("ShowDialogs", &Z::ShowDialogs)
        .op("showvideo", &Z::showvideo)
        .op("GiveReward", &Z::GiveReward)
        .op("Freecash", &Z::Freecash)
        .op("EnableMenu", &Z::EnableMenuAt)
        .op("Wait", &Z::Wait)
        .op("Bact_To_MainMenu", &Z::Bact_To_MainMenu);
    // As an operation, refresh can repaint the stars after onStart has run.
    r.add<LevelStars>("LevelStars").op("refresh", &LevelStars::refresh);
    r.add<PlaneLivery>("PlaneLivery").field("planeCount", &PlaneLivery::planeCount);

    // Statics outlive the components, so without these resets a selected plane or an old instance
    // would carry over.
    ClassFlags::registerReset(&ZebPlayerSelection::resetClassFlags);
    ClassFlags::registerReset([] { ZebLevelSelectionManager::instance = nullptr; });
}

}  // namespace sky
