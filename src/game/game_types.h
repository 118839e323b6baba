#pragma once

namespace sky {
// Describes the engine's and the game's component types to the type registry and
// registers the reset of the game's class-level flags; safe to call again.
void registerGameTypes();
}  // namespace sky
