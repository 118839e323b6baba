#pragma once
// The process-wide analytics flags and the design-event logger.
#include <atomic>
#include <string>

namespace sky {

class Constant {
public:
    Constant() = delete;

    // True once the analytics client is ready; never set back. Atomic because the
    // mediation client reads it from its own thread.
    static inline std::atomic<bool> firebaseInitialized{false};
    // Set by the MAX manager when its first app-open ad has loaded.
    static inline std::atomic<bool> firstAppOpenShown{false};

    // Replaces ":" and then "." with "_", and, once the client is ready, echoes the name to
    // the platform log and sends it without parameters. Earlier events are dropped.
    static void LogDesignEvent(const std::string& eventName);
    // A missing name (null) is the caller's mistake: nothing is sent.
    static void LogDesignEvent(const char* eventName);

    static void resetClassFlags();
};

}  // namespace sky
