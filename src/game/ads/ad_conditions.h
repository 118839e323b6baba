#pragma once
// The two conditions every ad operation tests. Both are read afresh on each call.
namespace sky::ads {

// The saved key "RemoveAds" holds 0 or is absent.
bool adsAllowed();
// The device reaches the network over carrier data or a local area network.
bool networkReachable();

}  // namespace sky::ads
