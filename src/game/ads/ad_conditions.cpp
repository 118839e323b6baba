#include "game/ads/ad_conditions.h"

#include "clients/clients.h"
#include "engine/world.h"
#include "game/analytics/gdprs.h"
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

bool consentHoldsFullScreenAds() {
    const ConsentClient* consent = consentClient();
    if (!consent) return false;
    const ConsentStatus status = consent->consentStatus();
    if (status == ConsentStatus::Required) return true;
    // A consent step under way: before the client's first answer nothing is known yet, and
    // a form on screen waits for the player's answer.
    return GDPRS::consentStepUnderWay() && (status == ConsentStatus::Unknown || GDPRS::consentFormUp());
}

}  // namespace sky::ads
