// The engine's tests know the engine's component types only.
#include "engine/engine_types.h"
#include "support/test_world.h"

namespace sky::test {
void registerTestTypes() { registerEngineTypes(); }
}  // namespace sky::test
