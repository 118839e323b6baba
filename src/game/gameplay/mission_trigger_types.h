#pragma once

namespace sky {
// Describes the mission triggers to the type registry; safe to call again.
void registerMissionTriggerTypes();
}  // namespace sky
