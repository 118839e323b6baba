#pragma once
// The platform clients of this process. The program installs the simulated ones (or a
// device's real bindings); tests install their own. Game code reaches them here.
#include <memory>

namespace sky {

class AnalyticsClient;
class MediationClient;
class AdNetworkClient;
class ConsentClient;

struct Clients {
    std::unique_ptr<AnalyticsClient> analytics;
    std::unique_ptr<MediationClient> mediation;
    std::unique_ptr<AdNetworkClient> adNetwork;
    std::unique_ptr<ConsentClient> consent;
};

// The installed clients; a missing one reads as nullptr and the game does without it.
Clients& clients();
AnalyticsClient* analyticsClient();
MediationClient* mediationClient();
AdNetworkClient* adNetworkClient();
ConsentClient* consentClient();

}  // namespace sky
