/*
 * Answers the two ad conditions from the saved preference and the current world's application;
 * with no world, the network counts as unreachable.
 */
#include "game/ads/ad_conditions.h"

#include "engine/world.h"
#include "game/shell/preference_manager.h"

namespace sky::ads {

bool adsAllowed() { return PreferenceManager::GetAdsStatus(); }

bool networkReachable() {
    World* w = World::current();
    if (!w) return false;
    const NetworkReachability r = w->app().internetReachability;
    return r == NetworkReachability::ReachableViaCarrierDataNetwork ||
           r == NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace sky::ads
