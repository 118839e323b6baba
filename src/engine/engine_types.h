#pragma once

namespace sky {
// Describes the engine's own component types to the type registry; safe to call again.
void registerEngineTypes();
}  // namespace sky
