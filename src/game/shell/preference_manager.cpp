/*
 * Reads and writes the remove-ads value through the current world's store.
 */
#include "game/shell/preference_manager.h"

#include "engine/store/key_value_store.h"
#include "engine/world.h"

namespace sky {

bool PreferenceManager::GetAdsStatus() {
    World* w = World::current();
    // With no world, or no saved value, ads count as allowed.
    return !w || w->store().getInt(RemoveAds, 0) == 0;
}

void PreferenceManager::SetAdsStatus(int value) {
    if (World* w = World::current()) w->store().setInt(RemoveAds, value);
}

}  // namespace sky
