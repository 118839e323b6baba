#pragma once

namespace sky {
// Describes the scenery (the height-map terrain, the propeller's spin) to the type
// registry; safe to call again.
void registerSceneryTypes();
}  // namespace sky
