#pragma once
// Starts the analytics client when its scene starts and, once the client's dependency
// check answers available, enables collection and raises Constant::firebaseInitialized.
#include "clients/analytics/analytics_client.h"
#include "engine/component.h"

namespace sky {

class FirebaseHandler : public Component {
public:
    // The client's generic not-available status until the check answers.
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    bool firebaseInitialized = false;

    void StartMessiging() {}

protected:
    void onStart() override;
};

}  // namespace sky
