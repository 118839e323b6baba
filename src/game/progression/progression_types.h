#pragma once

namespace sky {
// Describes the level and plane selection types to the type registry.
void registerProgressionTypes();
}  // namespace sky
