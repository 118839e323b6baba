// The game's and the program's tests know every component type.
#include "game/game_types.h"
#include "support/test_world.h"

namespace sky::test {
void registerTestTypes() { registerGameTypes(); }
}  // namespace sky::test
