#pragma once

namespace sky {

// Registers FirebaseHandler and AdsLogsHelper and the reset of the analytics flags. Safe to
// call more than once.
void registerAnalyticsTypes();

}  // namespace sky
