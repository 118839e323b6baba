/*
 * Forwards each message to the current world's log at info level.
 */
#include "game/analytics/logging.h"

#include "engine/world.h"

namespace sky {

void Logging::Log(std::string_view message) {
    if (World* w = World::current()) w->log().info(message);
}

}  // namespace sky
