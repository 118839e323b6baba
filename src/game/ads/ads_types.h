#pragma once

namespace sky {

// Describes the ad components (the MAX manager, the abstract mediation contract) to the
// type registry and registers the resets of the ad class-level flags. Safe to call again.
void registerAdsTypes();

}  // namespace sky
