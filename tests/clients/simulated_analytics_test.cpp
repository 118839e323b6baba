// The simulated analytics service: the dependency answer arrives later on the main thread,
// events are held to the service's rules, and what it accepts is recorded as JSON lines.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "clients/analytics/simulated_analytics.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Drives the simulated analytics client frame by frame and compares three views of the outcome:
// the events held in memory, the error lines in the log and the JSON lines in the data folder.
// Most tests use the fixture's client, which takes its time and folder from the test world, so
// nothing delayed happens until a frame is run. An event is accepted only once the dependency
// answer has arrived as Available and collection is enabled, which is why makeReady does both
// before the rule tests log anything. Work from another thread is checked after a join and one
// more frame.
constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> namesOf(const std::vector<RecordedAnalyticsEvent>& events) {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
}

std::vector<std::string> parameterNames(const RecordedAnalyticsEvent& event) {
    std::vector<std::string> names;
    for (const auto& p : event.parameters) names.push_back(p.name);
    return names;
}

// Reads the file back while the client is usually still alive, so an event has to be on disk as
// soon as it is logged. A missing file gives an empty list, which the callers' size checks then
// catch.
std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));  // throws on a bad line
    return lines;
}

struct Analytics : testing::Test {
    // Declared before the client so that it is destroyed after it: the client is built on this
    // world and must not outlive it.
    test::TestWorld w;
    std::unique_ptr<SimulatedAnalytics> client;

    // Replaces any earlier client but keeps the same world, log and data folder. The new client is
    // constructed before the old one is destroyed, so for a moment both exist.
    void make(SimulatedAnalyticsSettings settings = {}) {
        client = std::make_unique<SimulatedAnalytics>(*w, settings);
    }
    // Brings a client with default settings to the state where events are accepted. It returns
    // void because the fatal gtest assertions need that.
    void makeReady() {
        make();
        client->setAnalyticsCollectionEnabled(true);
        bool answered = false;
        client->checkAndFixDependenciesAsync([&](DependencyStatus) { answered = true; });
        // Stops at the first frame that delivers the answer; 600 frames of 1/60 s allow up to ten
        // seconds of world time, so an answer that never comes fails the assertion below instead
        // of hanging.
        for (int i = 0; i < 600 && !answered; ++i) w->frame(kFrame);
        ASSERT_TRUE(client->initialised());
    }
    // Matches on part of a message, so tests put the quotes around a name in the needle. The log
    // keeps growing through a test, so repeated checks must compare against an earlier count.
    int errorLines(const std::string& needle) const { return w.log->count(needle, LogLevel::Error); }
};

// ---- the dependency answer ------------------------------------------------------------

TEST_F(Analytics, AnswerArrivesAfterItsDelayOnTheMainThreadNeverInsideTheCall) {
    make({DependencyStatus::Available, 0.5});
    std::optional<DependencyStatus> answer;
    std::thread::id answeredOn;
    double answeredAt = -1.0;
    client->checkAndFixDependenciesAsync([&](DependencyStatus s) {
        answer = s;
        answeredOn = std::this_thread::get_id();
        answeredAt = w->time().unscaledTime;
    });
    EXPECT_FALSE(answer.has_value()) << "answered inside the call";
    // Unscaled time: a paused game still gets its answer.
    w->time().timeScale = 0.0f;
    // Stops short of the 0.5 s delay; the next run brings the total to about 0.55 s. With time
    // scale at zero, a client counting scaled time would still be silent then.
    w.run(0.45);
    EXPECT_FALSE(answer.has_value()) << "answered early, at " << answeredAt;
    w.run(0.1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, DependencyStatus::Available);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    // The small tolerance absorbs rounding from adding up frame steps. The upper bound allows two
    // frames of lateness, about 0.533 s, since an answer can only land on a frame.
    EXPECT_GE(answeredAt, 0.5 - 1e-6);
    EXPECT_LT(answeredAt, 0.5 + 2 * kFrame);
}

// Even with no delay the callback must not run inside the call, so callers can rely on one order
// of events whatever the setting.
TEST_F(Analytics, ZeroDelayStillAnswersOnTheNextFrame) {
    make({DependencyStatus::Available, 0.0});
    bool answered = false;
    client->checkAndFixDependenciesAsync([&](DependencyStatus) { answered = true; });
    EXPECT_FALSE(answered);
    w->frame(kFrame);
    EXPECT_TRUE(answered);
}

TEST_F(Analytics, ReadyOnlyOnceAvailableAndCollectionEnabled) {
    struct Case {
        DependencyStatus answer;
        bool enable;
        bool ready;
    };
    // Readiness needs both halves: the second case has the right answer without collection, and
    // the last three have collection with a wrong answer. Each case starts from a fresh client, so
    // its event list begins empty.
    for (const Case& c : {Case{DependencyStatus::Available, true, true},
                          Case{DependencyStatus::Available, false, false},
                          Case{DependencyStatus::UnavailableMissing, true, false},
                          Case{DependencyStatus::UnavailableUpdaterequired, true, false},
                          Case{DependencyStatus::UnavailableOther, true, false}}) {
        SCOPED_TRACE(dependencyStatusName(c.answer));
        make({c.answer, 0.1});
        client->setAnalyticsCollectionEnabled(c.enable);
        std::optional<DependencyStatus> got;
        client->checkAndFixDependenciesAsync([&](DependencyStatus s) { got = s; });
        // Collection may already be enabled here, yet the client is not ready until the answer
        // itself has arrived.
        EXPECT_FALSE(client->initialised());
        w.run(0.2);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.answer);
        EXPECT_EQ(client->initialised(), c.ready);
        client->logEvent("probe");
        // An event refused for lack of initialisation leaves no record, unlike a badly named one,
        // which is replaced by an error event.
        EXPECT_EQ(client->events().size(), c.ready ? 1u : 0u);
    }
}

TEST_F(Analytics, StatusNamesAreDistinctAndReadable) {
    // Listed by hand, so a new status has to be added here to be covered. Two statuses sharing a
    // name would collapse in the set and make it smaller than this array.
    const DependencyStatus all[] = {DependencyStatus::Available,           DependencyStatus::UnavailableDisabled,
                                    DependencyStatus::UnavailableInvalid,  DependencyStatus::UnavailableMissing,
                                    DependencyStatus::UnavailablePermission, DependencyStatus::UnavailableUpdating,
                                    DependencyStatus::UnavailableUpdaterequired, DependencyStatus::UnavailableOther};
    std::set<std::string> names;
    for (DependencyStatus s : all) names.insert(dependencyStatusName(s));
    EXPECT_EQ(names.size(), std::size(all));
    EXPECT_STREQ(dependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

TEST_F(Analytics, AClientGoneBeforeItsAnswerCallsNothing) {
    make({DependencyStatus::Available, 0.2});
    bool answered = false;
    client->checkAndFixDependenciesAsync([&](DependencyStatus) { answered = true; });
    // Destroys the client while its answer is still pending. Running the world past 0.2 s then
    // shows that the pending work went with it.
    client.reset();
    w.run(0.5);
    EXPECT_FALSE(answered);
}

// ---- before initialisation ------------------------------------------------------------

TEST_F(Analytics, EventsBeforeInitialisationAreRefusedWithALineAndNeverSentLater) {
    make({DependencyStatus::Available, 0.2});
    client->logEvent("early_one");
    client->logEvent("early_two", {AnalyticsParameter::text("k", "v")});
    EXPECT_EQ(w.log->count("\"early_one\" not sent: the client is not initialised"), 1);
    EXPECT_EQ(w.log->count("\"early_two\" not sent: the client is not initialised"), 1);

    bool answered = false;
    client->checkAndFixDependenciesAsync([&](DependencyStatus) { answered = true; });
    w.run(0.3);
    ASSERT_TRUE(answered);
    // The answer alone is not enough: this event is refused as well. Of the four logged in this
    // test only "late" is recorded, so refused events are dropped rather than queued.
    client->logEvent("answered_but_not_enabled");
    client->setAnalyticsCollectionEnabled(true);
    client->logEvent("late");
    EXPECT_EQ(namesOf(client->events()), std::vector<std::string>{"late"});
}

// ---- the rules ------------------------------------------------------------------------

TEST_F(Analytics, EventNameRules) {
    makeReady();
    // One letter plus 39 more makes 40 characters, the longest name accepted; the table adds one
    // more character to get the shortest one refused for length.
    const std::string forty = "a" + std::string(39, 'b');
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"a", true},
        {"Level_Complete_2", true},
        {"ad_impression", true},
        {forty, true},
        {"gamer_ga_x", true},  // reserved only as a prefix
        {"", false},
        {forty + "c", false},
        {"1st_level", false},
        {"_private", false},
        {"has space", false},
        {"dash-name", false},
        {"dot.name", false},
        {"caf\xc3\xa9", false},
        {"firebase_open", false},
        {"google_ads", false},
        {"ga_session", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        const size_t before = client->events().size();
        // Counted before the call because the log is shared by the whole table; only the change
        // made by this case matters.
        const int linesBefore = errorLines("\"" + c.name + "\" not sent");
        client->logEvent(c.name, {AnalyticsParameter::number("n", 1.0)});
        // A copy of the list, so the reference to its last entry below stays valid whatever the
        // client does next.
        const auto events = client->events();
        ASSERT_EQ(events.size(), before + 1) << "one record either way";
        const auto& last = events.back();
        if (c.accepted) {
            EXPECT_EQ(last.name, c.name);
            EXPECT_EQ(errorLines("\"" + c.name + "\" not sent"), linesBefore);
        } else {
            EXPECT_EQ(last.name, SimulatedAnalytics::kErrorEventName);
            // The error event has its own two parameters and does not carry over "n" from the
            // refused event; the second one holds the offending name.
            ASSERT_EQ(last.parameters.size(), 2u);
            EXPECT_EQ(last.parameters[1].name, "value");
            EXPECT_EQ(std::get<std::string>(last.parameters[1].value), c.name);
            EXPECT_EQ(errorLines("\"" + c.name + "\" not sent"), linesBefore + 1);
        }
    }
}

TEST_F(Analytics, NamesAreCaseSensitive) {
    makeReady();
    client->logEvent("Level");
    client->logEvent("level");
    client->logEvent("LEVEL");
    EXPECT_EQ(namesOf(client->events()), (std::vector<std::string>{"Level", "level", "LEVEL"}));
}

TEST_F(Analytics, ParameterCountIsCappedAtTwentyFive) {
    makeReady();
    // Names the parameters p0 to p(n-1). With 26 the last is p25, so finding p24 at the end shows
    // that the first 25 were kept in order.
    auto params = [](int n) {
        std::vector<AnalyticsParameter> list;
        for (int i = 0; i < n; ++i) list.push_back(AnalyticsParameter::number("p" + std::to_string(i), i));
        return list;
    };
    client->logEvent("twenty_five", params(25));
    client->logEvent("twenty_six", params(26));
    const auto events = client->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].parameters.size(), 25u);
    ASSERT_EQ(events[1].parameters.size(), 25u);
    EXPECT_EQ(events[1].parameters.back().name, "p24") << "the extra one is the one dropped";
    EXPECT_EQ(errorLines("\"twenty_five\""), 0);
    EXPECT_EQ(errorLines("\"twenty_six\": 1 parameter(s) past the 25 allowed dropped"), 1);
}

TEST_F(Analytics, BadParametersAreDroppedAndTheRestKept) {
    makeReady();
    const std::string forty = "k" + std::string(39, 'x');
    // Values are tested at 100 and 101 characters and names at 40 and 41. Four of the eight
    // parameters survive: a bad one costs only itself, and an overlong value is dropped rather
    // than cut short.
    client->logEvent("params", {
                                   AnalyticsParameter::text("exact", std::string(100, 'v')),
                                   AnalyticsParameter::text("too_long", std::string(101, 'v')),
                                   AnalyticsParameter::number(forty, 1.5),
                                   AnalyticsParameter::number(forty + "x", 2.5),
                                   AnalyticsParameter::number("", 3.5),
                                   AnalyticsParameter::number("9lives", 4.5),
                                   AnalyticsParameter{"count", int64_t{1} << 40},
                                   AnalyticsParameter::number("long_double_is_fine", 1e300),
                               });
    const auto events = client->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(parameterNames(events[0]), (std::vector<std::string>{"exact", forty, "count", "long_double_is_fine"}));
    // Index 2 because the dropped parameters leave no gap. The value, 2 to the power 40, does not
    // fit in 32 bits, so it shows that integers keep their full width and are not turned into
    // doubles.
    EXPECT_EQ(std::get<int64_t>(events[0].parameters[2].value), int64_t{1} << 40);
    EXPECT_EQ(errorLines("parameter \"too_long\" dropped"), 1);
    EXPECT_EQ(errorLines("parameter \"" + forty + "x\" dropped"), 1);
    EXPECT_EQ(errorLines("parameter \"\" dropped"), 1);
    EXPECT_EQ(errorLines("parameter \"9lives\" dropped"), 1);
}

TEST_F(Analytics, AtMostFiveHundredDistinctNamesPerRun) {
    makeReady();
    // Uses up the allowance with e0 to e499. After that a new name is refused even if it is well
    // formed, while a repeated one costs nothing.
    for (int i = 0; i < 500; ++i) client->logEvent("e" + std::to_string(i));
    client->logEvent("one_too_many");
    client->logEvent("e0");  // a known name is still welcome
    client->logEvent("ad_impression");
    const auto events = client->events();
    // 500 first uses plus the repeated e0. The two refused names add nothing, not even an error
    // event, so this limit behaves differently from the naming rules.
    ASSERT_EQ(events.size(), 501u);
    EXPECT_EQ(events.back().name, "e0");
    EXPECT_EQ(errorLines("\"one_too_many\" not sent: this run already logged 500 distinct event names"), 1);
    EXPECT_EQ(errorLines("\"ad_impression\" not sent"), 1);
}

// ---- the record -----------------------------------------------------------------------

TEST_F(Analytics, JsonLinesHoldExactlyTheRecordedEventsInOrderAndAppend) {
    makeReady();
    w.run(0.25);
    // The quotes and the newline must be escaped in the file; a raw newline would split the record
    // over two lines and readLines would fail to parse it.
    client->logEvent("first", {AnalyticsParameter::text("where", "menu \"quoted\"\n"),
                               AnalyticsParameter::number("value", 0.25), AnalyticsParameter{"big", int64_t{7}}});
    client->logEvent("bad name");
    // Moves the clock on between events so that their recorded times differ and the comparison
    // below means something.
    w.run(0.5);
    client->logEvent("second");
    const auto events = client->events();
    ASSERT_EQ(namesOf(events), (std::vector<std::string>{"first", SimulatedAnalytics::kErrorEventName, "second"}));
    EXPECT_DOUBLE_EQ(events[2].time, w->time().unscaledTime);
    EXPECT_GT(events[2].time, events[0].time);

    const auto path = w.dataDir / "analytics.jsonl";
    ASSERT_EQ(client->recordPath(), path);
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), events.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(lines[i]["time"].get<double>(), events[i].time);
        EXPECT_EQ(lines[i]["name"], events[i].name);
        ASSERT_EQ(lines[i]["params"].size(), events[i].parameters.size());
    }
    // Parameters are written as an array of name and value pairs, which keeps their order. In this
    // raw string the backslashes belong to the JSON, so the expected text holds a real quote and
    // newline once parsed.
    EXPECT_EQ(lines[0]["params"], nlohmann::json::parse(R"([["where", "menu \"quoted\"\n"], ["value", 0.25], ["big", 7]])"));
    EXPECT_EQ(lines[1]["params"][1], nlohmann::json::parse(R"(["value", "bad name"])"));
    // An event without parameters still writes an empty array, not null or a missing key, so
    // readers need no special case.
    EXPECT_EQ(lines[2]["params"], nlohmann::json::array());

    // A second run in the same data folder adds to the file.
    makeReady();
    client->logEvent("next_run");
    const auto after = readLines(path);
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(after.back()["name"], "next_run");
}

TEST_F(Analytics, AWriteFailureIsOneLineAndTheGameGoesOn) {
    // A directory of that name makes opening the file for writing fail, which forces the failure
    // without touching permissions.
    std::filesystem::create_directories(w.dataDir / "analytics.jsonl");  // a folder where the file goes
    makeReady();
    client->logEvent("one");
    client->logEvent("two");
    EXPECT_EQ(namesOf(client->events()), (std::vector<std::string>{"one", "two"}));
    // Two events fail to reach the file but only one line is logged, so a broken disk does not
    // flood the log. Both events stay in memory.
    EXPECT_EQ(errorLines("analytics: cannot record events in"), 1);
}

TEST_F(Analytics, AWorldWithoutADataFolderKeepsEventsInMemory) {
    World memoryOnly;
    // Declared after its world so that it is destroyed first, the same order the fixture keeps.
    SimulatedAnalytics c(memoryOnly, {DependencyStatus::Available, 0.0});
    c.setAnalyticsCollectionEnabled(true);
    // The callback is empty, and the client still has to become ready: "kept" is accepted after a
    // single frame, which is enough with a zero delay.
    c.checkAndFixDependenciesAsync({});
    memoryOnly.frame(kFrame);
    c.logEvent("kept");
    EXPECT_TRUE(c.recordPath().empty());
    EXPECT_EQ(namesOf(c.events()), std::vector<std::string>{"kept"});
}

// ---- other threads --------------------------------------------------------------------

TEST_F(Analytics, EventsFromAnotherThreadAreRecordedOnceInTheirOrderWhileTheGameRuns) {
    makeReady();
    constexpr int kEach = 300;
    std::atomic<bool> go{false};
    // The worker waits on the flag so that both threads log at the same time instead of one
    // finishing while the other starts. The client pointer is not replaced until after the join.
    std::thread worker([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kEach; ++i)
            client->logEvent("worker", {AnalyticsParameter::number("i", i), AnalyticsParameter::text("from", "thread")});
        client->logEvent("worker bad");
    });
    go = true;
    for (int i = 0; i < kEach; ++i) {
        client->logEvent("main", {AnalyticsParameter::number("i", i)});
        // Runs 30 frames in between, at i = 0, 10 and so on to 290, so that events from the worker
        // arrive while the world is being updated.
        if (i % 10 == 0) w->frame(kFrame);
    }
    worker.join();
    w->frame(kFrame);  // the worker's last events and its line are handed over here

    const auto events = client->events();
    // 300 events from each thread plus the one error event for "worker bad", so 601: none lost and
    // none doubled.
    ASSERT_EQ(events.size(), 2u * kEach + 1);
    // How the two threads interleave is left open. Each thread's own events must come in the order
    // it logged them, so each has its own counter.
    int nextMain = 0, nextWorker = 0, errors = 0;
    double lastTime = 0.0;
    for (const auto& e : events) {
        // Equal times are allowed, because several events can be logged between two frames.
        EXPECT_GE(e.time, lastTime) << "records go forward in time";
        lastTime = e.time;
        if (e.name == SimulatedAnalytics::kErrorEventName) {
            ++errors;
            continue;
        }
        // The error event was skipped above because its parameters differ; here the first one is
        // the index, stored as a double, which holds values this small exactly.
        const int i = static_cast<int>(std::get<double>(e.parameters[0].value));
        if (e.name == "main") EXPECT_EQ(i, nextMain++);
        else EXPECT_EQ(i, nextWorker++);
    }
    EXPECT_EQ(nextMain, kEach);
    EXPECT_EQ(nextWorker, kEach);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(errorLines("\"worker bad\" not sent"), 1);

    const auto lines = readLines(client->recordPath());
    ASSERT_EQ(lines.size(), events.size());
    // The file must show the same interleaving as memory, not merely the same set of events.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["name"], events[i].name) << i;
}

TEST_F(Analytics, AnotherThreadsLinesReachTheLogOnTheMainThread) {
    make();
    std::thread([&] { client->logEvent("too_early"); }).join();
    // The refusal has already happened, as the thread is joined, but its line waits for the next
    // frame. On the main thread the same refusal is logged at once.
    EXPECT_EQ(w.log->count("\"too_early\" not sent"), 0) << "written off the main thread";
    w->frame(kFrame);
    EXPECT_EQ(w.log->count("\"too_early\" not sent"), 1);
}

}  // namespace
}  // namespace sky
