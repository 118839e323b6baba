#include "game/analytics/firebase_handler.h"

#include <string>

#include "clients/clients.h"
#include "game/analytics/constant.h"
#include "game/analytics/logging.h"

namespace sky {

void FirebaseHandler::onStart() {
    AnalyticsClient* client = analyticsClient();
    if (!client) {
        Logging::Log("FirebaseHandler: no analytics client installed; events will not be sent");
        return;
    }
    // The answer comes on a later frame: the component may be gone by then, but the client
    // is ready all the same, so only this component's own copy depends on it.
    client->checkAndFixDependenciesAsync([self = Ref<FirebaseHandler>(this)](DependencyStatus status) {
        if (self) self->dependencyStatus = status;
        if (status == DependencyStatus::Available) {
            Logging::Log("GG >>Enabling data collection Firebase.");
            if (AnalyticsClient* c = analyticsClient()) c->setAnalyticsCollectionEnabled(true);
            Constant::firebaseInitialized = true;
            if (self) self->firebaseInitialized = true;
        } else {
            Logging::Log(std::string(" GG >>Could not resolve all Firebase dependencies: ") +
                         dependencyStatusName(status));
        }
    });
}

}  // namespace sky
