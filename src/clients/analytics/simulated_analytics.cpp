/*
 * Checks analytics events against naming and size limits, keeps the accepted ones in memory and
 * appends them as JSON lines to a file in the world's data directory. Events are refused until the
 * dependency answer has arrived as Available and collection is on. Events may be logged from other
 * threads, but the clock and the file are used on the main thread, so those events wait in
 * `pending_` for a dispatcher task. `mutex_` guards this state; log lines are gathered as notes
 * under it and emitted after its release.
 */
#include "clients/analytics/simulated_analytics.h"

#include "clients/history.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/world.h"

namespace sky {

namespace {

// ASCII only and independent of the locale, so a byte of an accented UTF-8 letter is refused.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr const char* kReservedPrefixes[] = {"firebase_", "google_", "ga_"};

// An empty path means there is no data directory; `write` then does nothing and events stay in
// memory.
std::filesystem::path recordPathIn(const World& world) {
    const auto& dir = world.settings().dataDir;
    return dir.empty() ? std::filesystem::path() : dir / SimulatedAnalytics::kRecordFileName;
}

std::string jsonLine(const RecordedAnalyticsEvent& event) {
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    // Parameters are written as [name, value] pairs in an array, which keeps their order and any
    // repeated names.
    for (const auto& p : event.parameters)
        std::visit([&](const auto& v) { params.push_back(nlohmann::ordered_json::array({p.name, v})); }, p.value);
    nlohmann::ordered_json line;
    line["time"] = event.time;
    line["name"] = event.name;
    line["params"] = std::move(params);
    // Names and values may be any bytes; a broken UTF-8 sequence must not stop the record.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

SimulatedAnalytics::SimulatedAnalytics(World& world, SimulatedAnalyticsSettings settings)
    : world_(world),
      settings_(settings),
      mainThread_(std::this_thread::get_id()),
      recordPath_(recordPathIn(world)) {}

// Destroying `alive_` expires the weak pointers in posted tasks, which then return before touching
// this object. That check holds only if destruction happens on the main thread, where the tasks
// run.
SimulatedAnalytics::~SimulatedAnalytics() = default;

// Returns the end of a sentence for the log, or an empty string when the name is acceptable.
// Lengths are counted in bytes.
std::string SimulatedAnalytics::eventNameProblem(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.size() > kMaxNameLength) return "is longer than 40 characters";
    if (!isLetter(name.front())) return "does not start with a letter";
    for (char c : name)
        if (!isLetter(c) && !isDigit(c) && c != '_') return "holds a character other than a letter, digit or underscore";
    // The underscore is part of the prefix: "ga_start" is refused while "game_start" passes.
    for (const char* prefix : kReservedPrefixes)
        if (name.starts_with(prefix)) return std::string("starts with the reserved prefix \"") + prefix + "\"";
    return {};
}

std::string SimulatedAnalytics::parameterNameProblem(const std::string& name) {
    if (name.empty()) return "is empty";
    if (name.size() > kMaxNameLength) return "is longer than 40 characters";
    if (!isLetter(name.front())) return "does not start with a letter";
    return {};
}

void SimulatedAnalytics::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    if (onMainThread()) {
        postAnswer(world_.time().unscaledTime + settings_.answerDelay, std::move(done));
        return;
    }
    // The clock is the main thread's: start the wait there.
    world_.dispatcher().post([this, alive = std::weak_ptr<int>(alive_), done = std::move(done)]() mutable {
        if (alive.expired()) return;
        postAnswer(world_.time().unscaledTime + settings_.answerDelay, std::move(done));
    });
}

// The answer comes on the first frame at or after `due`: due at 2.0 with frames at 1.9 and 2.1, it
// arrives at 2.1.
void SimulatedAnalytics::postAnswer(double due, std::function<void(DependencyStatus)> done) {
    // Re-posted every frame until due: the dispatcher runs on the main thread at the start of
    // each frame, never inside the call that asked.
    world_.dispatcher().post([this, alive = std::weak_ptr<int>(alive_), due, done = std::move(done)]() mutable {
        if (alive.expired()) return;
        if (world_.time().unscaledTime < due) {
            postAnswer(due, std::move(done));
            return;
        }
        {
            // The state is set before `done` runs, so the callback can log events at once, and the
            // lock is released first because `logEvent` takes it too.
            std::lock_guard lock(mutex_);
            answered_ = true;
            status_ = settings_.dependencyAnswer;
        }
        if (done) done(settings_.dependencyAnswer);
    });
}

// Affects events logged from now on; those already in `pending_` are still stamped and written.
void SimulatedAnalytics::setAnalyticsCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    collectionEnabled_ = enabled;
}

bool SimulatedAnalytics::initialised() const {
    std::lock_guard lock(mutex_);
    return answered_ && status_ == DependencyStatus::Available && collectionEnabled_;
}

std::vector<RecordedAnalyticsEvent> SimulatedAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void SimulatedAnalytics::logEvent(const std::string& name) { logEvent(name, {}); }

void SimulatedAnalytics::logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Notes notes;
    {
        std::lock_guard lock(mutex_);
        // Repeats the test of `initialised()` because calling it here would lock `mutex_` a second
        // time.
        if (!(answered_ && status_ == DependencyStatus::Available && collectionEnabled_)) {
            notes.emplace_back(LogLevel::Info,
                               "analytics: event \"" + name + "\" not sent: the client is not initialised");
        } else if (std::string problem = eventNameProblem(name); !problem.empty()) {
            notes.emplace_back(LogLevel::Error, "analytics: event \"" + name + "\" not sent: its name " + problem);
            // The refusal is itself recorded as an event. It goes straight to `accept`, so it
            // doesn't count towards the distinct names. The time 0.0 is replaced when the event is
            // stamped.
            accept({0.0, kErrorEventName,
                    {AnalyticsParameter::text("reason", "invalid event name"), AnalyticsParameter::text("value", name)}},
                   notes);
        } else if (!names_.contains(name) && names_.size() >= kMaxDistinctNames) {
            notes.emplace_back(LogLevel::Error, "analytics: event \"" + name +
                                                    "\" not sent: this run already logged 500 distinct event names");
        } else {
            names_.insert(name);
            accept({0.0, name, keptParameters(name, parameters, notes)}, notes);
        }
    }
    emit(std::move(notes));
}

// A bad parameter is dropped alone and the event still goes out with the rest.
std::vector<AnalyticsParameter> SimulatedAnalytics::keptParameters(const std::string& event,
                                                                   const std::vector<AnalyticsParameter>& given,
                                                                   Notes& notes) const {
    std::vector<AnalyticsParameter> kept;
    size_t overflow = 0;
    for (const auto& p : given) {
        std::string problem = parameterNameProblem(p.name);
        if (problem.empty()) {
            // Null for numeric values, which have no length to check.
            const auto* text = std::get_if<std::string>(&p.value);
            if (text && text->size() > kMaxStringValueLength) problem = "has a value longer than 100 characters";
        }
        if (!problem.empty()) {
            notes.emplace_back(LogLevel::Error, "analytics: event \"" + event + "\": parameter \"" + p.name +
                                                    "\" dropped: it " + problem);
        } else if (kept.size() == kMaxParameters) {
            ++overflow;
        } else {
            kept.push_back(p);
        }
    }
    if (overflow > 0)
        notes.emplace_back(LogLevel::Error, "analytics: event \"" + event + "\": " + std::to_string(overflow) +
                                                " parameter(s) past the 25 allowed dropped");
    return kept;
}

// Called with `mutex_` held. Off the main thread the first waiting event posts a flush, and later
// ones share it.
void SimulatedAnalytics::accept(RecordedAnalyticsEvent event, Notes& notes) {
    if (!onMainThread()) {
        pending_.push_back(std::move(event));
        if (!flushPosted_) {
            flushPosted_ = true;
            postFlush();
        }
        return;
    }
    stampPending(notes);  // events accepted earlier on other threads go first
    event.time = world_.time().unscaledTime;
    // Written before the move below empties the event.
    write(event, notes);
    appendToHistory(records_, std::move(event));
}

void SimulatedAnalytics::postFlush() {
    world_.dispatcher().post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        Notes notes;
        {
            std::lock_guard lock(mutex_);
            // Cleared under the same lock that empties `pending_`, so an event arriving afterwards
            // posts a new flush and is not stranded.
            flushPosted_ = false;
            stampPending(notes);
        }
        emit(std::move(notes));
    });
}

// Waiting events get the time of this call, not of their logging: logged at 3.0 and flushed at
// 3.1, they are recorded at 3.1.
void SimulatedAnalytics::stampPending(Notes& notes) {
    for (auto& event : pending_) {
        event.time = world_.time().unscaledTime;
        write(event, notes);
        appendToHistory(records_, std::move(event));
    }
    pending_.clear();
}

// The file is opened at the first event, so a run without events creates none, and append mode
// keeps earlier lines. After one failure no further write is tried.
void SimulatedAnalytics::write(const RecordedAnalyticsEvent& event, Notes& notes) {
    if (recordPath_.empty() || fileFailed_) return;
    int error = 0;
    if (!fileOpened_) {
        fileOpened_ = true;
        // The error code goes unread because a missing directory makes the open below fail, which
        // is reported.
        std::error_code ec;
        std::filesystem::create_directories(recordPath_.parent_path(), ec);
        // Reset so that a stale error from an earlier call is not reported as the cause.
        errno = 0;
        file_.open(recordPath_, std::ios::app | std::ios::binary);
        error = errno;
    }
    if (file_.is_open()) {
        errno = 0;
        // Flushing each line makes a failed write show up at the event that caused it.
        file_ << jsonLine(event) << '\n' << std::flush;
        error = errno;
    }
    if (!file_.is_open() || !file_) {
        // One line for the run; the records stay in memory and the game goes on.
        fileFailed_ = true;
        notes.emplace_back(LogLevel::Error, "analytics: cannot record events in " + recordPath_.string() + ": " +
                                                (error ? std::strerror(error) : "write failed") +
                                                "; events are kept in memory only");
    }
}

void SimulatedAnalytics::emit(Notes notes) {
    // Keeps an event without problems from posting an empty task to the dispatcher.
    if (notes.empty()) return;
    if (onMainThread()) {
        for (auto& [level, line] : notes) world_.log().write(level, line);
        return;
    }
    // The log belongs to the main thread. The task lives in the world's own dispatcher, so
    // the world is there when it runs, even if this client is gone.
    World& world = world_;
    world_.dispatcher().post([&world, notes = std::move(notes)] {
        for (auto& [level, line] : notes) world.log().write(level, line);
    });
}

}  // namespace sky
