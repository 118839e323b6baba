/*
 * Makes the analytics and consent components known to the type registry by name, once per process,
 * and hands over the resets of their class-level flags.
 */
#include "game/analytics/analytics_types.h"

#include "engine/class_flags.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "game/analytics/ads_logs_helper.h"
#include "game/analytics/constant.h"
#include "game/analytics/firebase_handler.h"
#include "game/analytics/gdprs.h"

namespace sky {

void registerAnalyticsTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = TypeRegistry::global();
    r.add<FirebaseHandler>("FirebaseHandler").op("StartMessiging", &FirebaseHandler::StartMessiging);
    r.add<AdsLogsHelper>("AdsLogsHelper");
    r.add<GDPRS>("GDPRS")
        .field("TestDeviceHashedId", &GDPRS::TestDeviceHashedId)
        .op("LoadConsentForm", &GDPRS::LoadConsentForm)
        .op("LoadConsentForm_Manually", &GDPRS::LoadConsentForm_Manually);
    // AdsLogsHelper and FirebaseHandler have no reset here; the flag FirebaseHandler raises for
    // the whole process lives in Constant.
    ClassFlags::registerReset(&GDPRS::resetClassFlags);
    ClassFlags::registerReset(&Constant::resetClassFlags);
}

}  // namespace sky
