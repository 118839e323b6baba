#include "game/analytics/analytics_types.h"

#include "engine/class_flags.h"
#include "engine/type_registry.h"
#include "game/analytics/ads_logs_helper.h"
#include "game/analytics/constant.h"
#include "game/analytics/firebase_handler.h"

namespace sky {

void registerAnalyticsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = TypeRegistry::global();
    r.add<FirebaseHandler>("FirebaseHandler").op("StartMessiging", &FirebaseHandler::StartMessiging);
    r.add<AdsLogsHelper>("AdsLogsHelper");
    ClassFlags::registerReset(&Constant::resetClassFlags);
}

}  // namespace sky
