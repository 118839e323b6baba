#pragma once
#include "app/options.h"

namespace sky {

// The whole program behind main(): exit code 0 on success, 2 for a bad option or file.
int runSkyward(int argc, const char* const* argv);
// The headless back end: no window, no sound, 60 frames per second of game time as fast as
// the machine allows; with --render WxH the frames are drawn offscreen too.
int runHeadless(const Options& options);
// The desktop back end (src/app/desktop): a window, mouse, touch, keys and gamepad.
int runDesktop(const Options& options);
int runPrefsCommand(const Options& options);
int runContentCheck(const Options& options);

}  // namespace sky
