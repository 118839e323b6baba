/*
 * Puts the static load statuses back to NotLoaded through a list of pointers; a new status must
 * join that list.
 */
#include "game/ads/mediation_handler.h"

namespace sky {

void MediationHandler::resetClassFlags() {
    for (AdLoadingStatus* s : {&iAdStatus, &smallBannerStatus, &smallAdaptiveBannerStatus, &smallSmartBannerStatus,
                               &mediumBannerStatus, &vAdStatus, &rAdStatus, &riAdStatus, &aoAdStatus})
        *s = AdLoadingStatus::NotLoaded;
}

}  // namespace sky
