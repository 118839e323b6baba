/*
 * Reads and writes the remove-ads value in the current World's store; without a World, ads count
 * as allowed and writes are dropped.
 */
#include "game/shell/preference_manager.h"

#include "engine/store/key_value_store.h"
#include "engine/world.h"

namespace sky {

bool PreferenceManager::GetAdsStatus() {
    World* w = World::current();
    return !w || saved::RemoveAds.get(w->store()) == 0;
}

void PreferenceManager::SetAdsStatus(int value) {
    if (World* w = World::current()) saved::RemoveAds.set(w->store(), value);
}

}  // namespace sky
