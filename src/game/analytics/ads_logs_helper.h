#pragma once
// Turns the MAX manager's ad events into design events. A scene component by declaration
// only: everything here is class-level.
#include <string>

#include "engine/component.h"
#include "game/analytics/ads_events.h"

namespace sky {

class AdsLogsHelper : public Component {
public:
    // Sends the event's design-event name; a few events send nothing, and the offline
    // interstitial only writes a log line. Values outside the enumeration do nothing.
    static void Logs(Ads_Events log);
    static void LogEvent(const std::string& log);

    // The design-event name of `log`, or nullptr when it sends none.
    static const char* designEventName(Ads_Events log);
};

}  // namespace sky
