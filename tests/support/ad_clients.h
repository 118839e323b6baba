#pragma once
// A test world wired to the simulated ad clients as the program wires them: the AdMob network
// and the MAX mediation (either or both) installed as the process's clients, their due events
// delivered at the start of every frame (MAX first, as the session does), and both removed
// again before the world they post to goes.
#include <functional>
#include <memory>
#include <optional>

#include "clients/ad_network/simulated_ad_network.h"
#include "clients/clients.h"
#include "clients/consent/simulated_consent.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky::test {

constexpr float kAdFrame = 1.0f / 64.0f;  // exact in binary: due times land on frames

// Clients that answer at a steady pace: ready 0.25 s after they start, every request filled
// 0.25 s later. A test sets the lengths of the ads it shows on top.
inline AdNetworkSettings steadyNetwork() {
    AdNetworkSettings s;
    s.startLatency = 0.25;
    s.fillRate = 1.0;
    s.loadLatency = 0.25;
    s.loadLatencyJitter = 0.0;
    return s;
}

inline MediationSettings steadyMediation() {
    MediationSettings s;
    s.initLatency = 0.25;
    s.fillRate = 1.0;
    s.loadLatency = 0.25;
    s.loadLatencyJitter = 0.0;
    return s;
}

struct AdClientsWorld {
    TestWorld w;
    SimulatedAdNetwork* admob = nullptr;
    SimulatedMediation* max = nullptr;
    // Runs in every frame's platform events after the deliveries (a device's touches, say).
    std::function<void()> afterDeliveries;

    AdClientsWorld(std::optional<AdNetworkSettings> network, std::optional<MediationSettings> mediation) {
        if (network) {
            auto a = std::make_unique<SimulatedAdNetwork>(*w, std::move(*network));
            admob = a.get();
            clients().adNetwork = std::move(a);
        }
        if (mediation) {
            auto m = std::make_unique<SimulatedMediation>(*w, std::move(*mediation));
            max = m.get();
            clients().mediation = std::move(m);
        }
        w->setPlatformEvents([this] {
            if (max) max->deliverDue();
            if (admob) admob->deliverDue();
            if (afterDeliveries) afterDeliveries();
        });
    }
    ~AdClientsWorld() { removeClients(); }
    // Stops both clients' threads: a rig whose log sink writes to its own members calls it
    // in its destructor, before those members go.
    void removeClients() {
        clients().adNetwork.reset();
        clients().mediation.reset();
        admob = nullptr;
        max = nullptr;
    }
    AdClientsWorld(const AdClientsWorld&) = delete;
    AdClientsWorld& operator=(const AdClientsWorld&) = delete;

    void frame() { w->frame(kAdFrame); }
    // Frames until `seconds` of unscaled time have passed.
    void run(double seconds) {
        const double end = w->time().unscaledTime + seconds - 1e-9;
        while (w->time().unscaledTime < end) frame();
    }
    // Installs a consent client for a player in the EEA, delivered after the ad clients,
    // asks it for the consent info and gives it a second to answer. The caller removes it
    // (clients().consent, afterDeliveries) when done.
    SimulatedConsent* installConsentInEEA() {
        ConsentSettings eea;
        eea.inEEA = true;
        auto owned = std::make_unique<SimulatedConsent>(*w, eea);
        SimulatedConsent* consent = owned.get();
        clients().consent = std::move(owned);
        afterDeliveries = [consent] { consent->deliverDue(); };
        consent->requestConsentInfoUpdate({}, [](FormResult) {});
        run(1.0);
        return consent;
    }
    // Frames until `done` holds or `limit` seconds have passed; whether it holds.
    bool runUntil(const std::function<bool()>& done, double limit) {
        const double end = w->time().unscaledTime + limit;
        while (!done() && w->time().unscaledTime < end) frame();
        return done();
    }
};

}  // namespace sky::test
