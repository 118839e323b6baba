/*
 * Holds one process-wide set of platform clients, built on the first call, and hands out
 * non-owning pointers into it, each null while its client is not installed.
 */
#include "clients/clients.h"

#include "clients/ad_network/ad_network_client.h"
#include "clients/analytics/analytics_client.h"
#include "clients/consent/consent_client.h"
#include "clients/mediation/mediation_client.h"

namespace sky {

Clients& clients() {
    static Clients installed;
    return installed;
}

AnalyticsClient* analyticsClient() { return clients().analytics.get(); }
MediationClient* mediationClient() { return clients().mediation.get(); }
AdNetworkClient* adNetworkClient() { return clients().adNetwork.get(); }
ConsentClient* consentClient() { return clients().consent.get(); }

}  // namespace sky
