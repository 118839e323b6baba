#pragma once
// SIGINT and SIGTERM as a request to stop a run cleanly. SDL's offscreen driver (under
// --render) puts in handlers of its own that only queue a quit event, which a loop with no
// window never reads, so the run would go on; these take their place. The loop finishes
// the frame under way, writes its dump and leaves the store to close as at any end, then
// exits 128 + the signal (130, 143). A second signal ends the process at once.
// POSIX; where there are no such signals (the browser) nothing is installed.
namespace sky {

class StopSignals {
public:
    StopSignals();   // installs the handlers (after SDL, so that these are the ones that run)
    ~StopSignals();  // puts back the handlers found
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received since the handlers went in, 0 if none.
    static int received();
    // The exit code for a run stopped by `signal`.
    static int exitCode(int signal) { return 128 + signal; }
};

}  // namespace sky
