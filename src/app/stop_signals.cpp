/*
 * Turns SIGINT and SIGTERM into a number that is polled between frames: the handler only stores
 * the signal, and the constructor clears the last one before installing it.
 */
#include "app/stop_signals.h"

#include <csignal>

namespace sky {
namespace {

// Of this type because the handler may interrupt a read at any point.
volatile std::sig_atomic_t gReceived = 0;

#if !defined(__EMSCRIPTEN__)
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction gPrevious[2];

extern "C" void onStopSignal(int signal) { gReceived = signal; }
#endif

}  // namespace

StopSignals::StopSignals() {
    gReceived = 0;
#if !defined(__EMSCRIPTEN__)
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // the first asks; a second ends the process at once
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
#endif
}

StopSignals::~StopSignals() {
#if !defined(__EMSCRIPTEN__)
    for (int i = 0; i < 2; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
#endif
}

int StopSignals::received() { return int(gReceived); }

}  // namespace sky
