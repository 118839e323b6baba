#pragma once
// The analytics service as the game talks to it: a dependency check whose answer comes
// later on the main thread, collection on/off, and events by name with an optional ordered
// list of parameters. The simulated client (simulated_analytics.h) holds events to the
// service's documented rules and records what it accepts.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace sky {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};
const char* dependencyStatusName(DependencyStatus status);

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double, int64_t> value;
    static AnalyticsParameter text(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
    static AnalyticsParameter number(std::string name, double value) { return {std::move(name), value}; }
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // Checks (and repairs) the client's dependencies; `done` runs later, on the main thread.
    virtual void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void logEvent(const std::string& name) = 0;
    virtual void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

}  // namespace sky
