/*
 * Reports the revenue of one paid ad as a single analytics event. Both early returns drop the
 * event without queueing it, so an impression that arrives before the analytics start-up has
 * finished is not sent later.
 */
#include "game/analytics/ad_impression.h"

#include <vector>

#include "clients/analytics/analytics_client.h"
#include "clients/clients.h"
#include "game/analytics/constant.h"

namespace sky {

void LogAdImpression(const std::string& adSource, const std::string& adUnitName, const std::string& adFormat,
                     double revenue) {
    if (!Constant::firebaseInitialized) return;
    AnalyticsClient* client = analyticsClient();
    if (!client) return;
    // The currency label is fixed and revenue is passed on unconverted, so the caller has to
    // supply the amount in US dollars.
    client->logEvent("ad_impression", {
                                          AnalyticsParameter::text("ad_platform", "AppLovin"),
                                          AnalyticsParameter::text("ad_source", adSource),
                                          AnalyticsParameter::text("ad_unit_name", adUnitName),
                                          AnalyticsParameter::text("ad_format", adFormat),
                                          AnalyticsParameter::number("value", revenue),
                                          AnalyticsParameter::text("currency", "USD"),
                                      });
}

}  // namespace sky
