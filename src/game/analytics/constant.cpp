/*
 * Cleans up design-event names and passes them to the analytics client, gated by a flag that other
 * code raises.
 */
#include "game/analytics/constant.h"

#include <algorithm>

#include "clients/analytics/analytics_client.h"
#include "clients/clients.h"
#include "game/analytics/logging.h"

namespace sky {

void Constant::LogDesignEvent(const std::string& eventName) {
    std::string name = eventName;
    // For example, "Ads:Inter.Shown" is sent as "Ads_Inter_Shown".
    std::replace(name.begin(), name.end(), ':', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    if (!firebaseInitialized) return;
    Logging::Log("event Is:: " + name);
    if (AnalyticsClient* client = analyticsClient()) client->logEvent(name);
}

void Constant::LogDesignEvent(const char* eventName) {
    // The explicit std::string selects the other overload; passing the pointer on would call this
    // one again without end.
    if (eventName) LogDesignEvent(std::string(eventName));
}

void Constant::resetClassFlags() {
    firebaseInitialized = false;
    firstAppOpenShown = false;
}

}  // namespace sky
