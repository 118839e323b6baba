#pragma once
// The analytics service simulated in-process. It answers the dependency check after a set
// delay on the main thread, holds every event to the service's documented rules, and
// records what it accepts as JSON lines in DATA/analytics.jsonl, so that a run can be read
// back. The mediation client logs revenue events from its own thread, so logEvent may be
// called from any thread; the world's clock and log are touched on the main thread only.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "clients/analytics/analytics_client.h"
#include "engine/log.h"

namespace sky {

class World;

struct SimulatedAnalyticsSettings {
    DependencyStatus dependencyAnswer = DependencyStatus::Available;
    double answerDelay = 0.5;  // seconds of unscaled time before the check answers
};

struct RecordedAnalyticsEvent {
    double time = 0.0;  // the world's unscaled seconds when recorded
    std::string name;
    std::vector<AnalyticsParameter> parameters;
};

class SimulatedAnalytics : public AnalyticsClient {
public:
    static constexpr size_t kMaxNameLength = 40;
    static constexpr size_t kMaxParameters = 25;
    static constexpr size_t kMaxStringValueLength = 100;
    static constexpr size_t kMaxDistinctNames = 500;
    // Recorded in place of an event whose name breaks the rules; its "value" is that name.
    static constexpr const char* kErrorEventName = "analytics_error";
    static constexpr const char* kRecordFileName = "analytics.jsonl";

    // Built on the main thread; must not outlive `world`.
    explicit SimulatedAnalytics(World& world, SimulatedAnalyticsSettings settings = {});
    ~SimulatedAnalytics() override;

    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void setAnalyticsCollectionEnabled(bool enabled) override;
    void logEvent(const std::string& name) override;
    void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // The dependency check answered available and collection is on.
    bool initialised() const;
    // Every recorded event (accepted ones and error events), in order. An event logged
    // from another thread is recorded by the next frame, with that frame's time.
    std::vector<RecordedAnalyticsEvent> events() const;
    // Empty when the world keeps its data in memory.
    std::filesystem::path recordPath() const { return recordPath_; }

    // Why `name` is not a valid event name, or empty when it is.
    static std::string eventNameProblem(const std::string& name);
    static std::string parameterNameProblem(const std::string& name);

private:
    using Notes = std::vector<std::pair<LogLevel, std::string>>;

    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    void emit(Notes notes);
    void postAnswer(double due, std::function<void(DependencyStatus)> done);
    void postFlush();
    // Under the lock.
    void accept(RecordedAnalyticsEvent event, Notes& notes);
    void stampPending(Notes& notes);
    void write(const RecordedAnalyticsEvent& event, Notes& notes);
    std::vector<AnalyticsParameter> keptParameters(const std::string& event,
                                                   const std::vector<AnalyticsParameter>& given,
                                                   Notes& notes) const;

    World& world_;
    const SimulatedAnalyticsSettings settings_;
    const std::thread::id mainThread_;
    const std::filesystem::path recordPath_;
    // Dispatched work checks this so that it does nothing once the client is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    mutable std::mutex mutex_;  // guards everything below
    bool answered_ = false;
    DependencyStatus status_ = DependencyStatus::UnavailableOther;
    bool collectionEnabled_ = false;
    std::unordered_set<std::string> names_;
    std::vector<RecordedAnalyticsEvent> pending_;  // accepted off the main thread, not yet stamped
    bool flushPosted_ = false;
    std::vector<RecordedAnalyticsEvent> records_;
    std::ofstream file_;
    bool fileOpened_ = false;
    bool fileFailed_ = false;
};

}  // namespace sky
