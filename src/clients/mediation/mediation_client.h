#pragma once
// The ad mediation service as the game talks to it (written with the simulated client).
namespace sky {
class MediationClient {
public:
    virtual ~MediationClient() = default;
};
}  // namespace sky
