/*
 * Restores the ad configuration statics to the values given at their declarations, so a default
 * changed in the header has to be changed here as well.
 */
#include "game/ads/grs_ad_ids.h"

namespace sky {

void GRS_AdIDs::resetClassFlags() {
    iconLinkKey_.clear();
    fullintersLinkKey_.clear();
    // Chained assignment gives every flag in a statement the same value, so flags are grouped by
    // default.
    Check_Banner = Check_FullScreen = Check_Native = true;
    Check_Firebase = checkAdIcon = false;
    icon_firstload = fullinters_firstload = icon_iterate = fullinters_iterate = is_ParsingDone = false;
    Iconlist.clear();
    FullInst_list.clear();
    Ads_Purchase = false;
    ModeForPrint = 0;
    IfUseSmallBanner = IfUseMRec = IfUseInetstitial = UseCrossPermotion = true;
    IfUseInterbeforegameplay = IfUseInterinsidegameplay = true;
    IfUseMRecbeforegameplay = IfUseMRecinsidegameplay = IfMRecUseNewRequest = true;
    CanUseCPonfailedtoloadInter = CanUseCPonfailedtoloadMRec = CanUseCPonfailedtoloadBanner = true;
    ifUseStaticInterstitial = UseCPIcon = true;
}

}  // namespace sky
