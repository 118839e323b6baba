#pragma once

namespace sky {
// Describes the mission triggers (and the mesh and line renderers they use) to the type
// registry; safe to call again.
void registerMissionTriggerTypes();
}  // namespace sky
