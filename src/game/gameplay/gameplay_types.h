#pragma once

namespace sky {
// Describes the gameplay's component types (flight model and steering, the level director,
// outcomes, pause and navigation, objective text, mission triggers) to the type registry and
// registers the reset of their class-level flags. Called once, by registerGameTypes.
void registerGameplayTypes();
}  // namespace sky
