#pragma once

namespace sky {
// Describes the shell's component types (the privacy gate, the loader, the menu and its
// level selection) to the type registry and registers the reset of their class-level
// fields. Called once, by registerGameTypes.
void registerShellTypes();
}  // namespace sky
