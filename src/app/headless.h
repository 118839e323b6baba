#pragma once
#include "app/options.h"

namespace sky {

class World;

// The whole program behind main(): exit code 0 on success, 2 for a bad option or file.
int runSkyward(int argc, const char* const* argv);
// Runs the game without window or sound at 60 frames per second of game time.
int runHeadless(const Options& options);
int runPrefsCommand(const Options& options);
int runContentCheck(const Options& options);

}  // namespace sky
