#pragma once
// The one accessor of the remove-ads key for the ad managers.
#include "engine/component.h"
#include "game/state/saved_settings.h"

namespace sky {

class PreferenceManager : public Component {
public:
    static constexpr const char* RemoveAds = saved::RemoveAds.key;
    // True (ads allowed) while "RemoveAds" holds 0.
    static bool GetAdsStatus();
    static void SetAdsStatus(int value);
};

}  // namespace sky
