#pragma once

namespace sky {
// Describes the scene equipment (follow camera, path mover, cut-scenes, effects, the
// plane's gun, the mini-map) to the type registry; safe to call again.
void registerEquipmentTypes();
}  // namespace sky
