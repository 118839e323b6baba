#pragma once
// The ad vocabulary both ad managers share.
#include <cstdint>

#include "clients/ad_network/ad_network_client.h"

namespace sky {

// The load state of one ad format.
enum class AdLoadingStatus : int32_t {
    NotLoaded = 0,    // nothing held, nothing asked for; also after a show, close or destroy
    Loading = 1,      // a request is out: a second one for the format is refused
    Loaded = 2,       // an ad is held and can be shown
    NoInventory = 3,  // the last request failed
};

// Whether this device shows ads at all.
enum class AdType : int32_t { NOAds = 0, Ads = 1 };

// The AdMob client's screen anchors for a banner: AdPosition, from the client.

}  // namespace sky
