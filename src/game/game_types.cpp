#include "game/game_types.h"

#include "engine/engine_types.h"
#include "game/ads/ads_types.h"
#include "game/analytics/analytics_types.h"
#include "game/equipment/equipment_types.h"
#include "game/equipment/game_sounds.h"
#include "game/gameplay/gameplay_types.h"
#include "game/shell/shell_types.h"
#include "game/scenery/scenery_types.h"

namespace sky {

// The engine describes its own types; each game folder describes its own.
void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerEngineTypes();
    registerGameplayTypes();
    registerShellTypes();
    registerEquipmentTypes();
    registerAnalyticsTypes();
    registerAdsTypes();
    registerGameSounds();
    registerSceneryTypes();
}

}  // namespace sky
