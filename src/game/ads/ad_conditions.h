#pragma once
// The two conditions every ad operation tests. Both are read afresh on each call.
namespace sky::ads {

// The saved key "RemoveAds" holds 0 or is absent.
bool adsAllowed();
// The device reaches the network over carrier data or a local area network.
bool networkReachable();
// Consent comes before full-screen ads: true while the consent client says consent is
// required (the player has not answered), and while a consent step is under way before the
// client's first answer of the run or with its form on screen. Interstitials, rewarded
// videos and app-open ads of both networks are not shown meanwhile.
bool consentHoldsFullScreenAds();

}  // namespace sky::ads
