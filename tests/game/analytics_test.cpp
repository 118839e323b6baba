// The game's analytics: the start-up of the client, design events and their sanitising,
// the MAX event names, and the revenue event.
#include <gtest/gtest.h>

#include <thread>

#include "clients/analytics/simulated_analytics.h"
#include "clients/clients.h"
#include "engine/class_flags.h"
#include "game/analytics/ad_impression.h"
#include "game/analytics/ads_events.h"
#include "game/analytics/ads_logs_helper.h"
#include "game/analytics/analytics_types.h"
#include "game/analytics/constant.h"
#include "game/analytics/firebase_handler.h"
#include "game/analytics/logging.h"
#include "support/test_world.h"

namespace sky {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kAnswerDelay = 0.3;

// The reset clears flags that an earlier test in the same process left raised, so a test begins
// with Constant::firebaseInitialized false. The test framework builds a new fixture for each test,
// so this runs again every time.
struct Registered {
    Registered() {
        registerAnalyticsTypes();
        ClassFlags::resetAll();
    }
};

struct GameAnalytics : testing::Test {
    Registered registered;  // before the world, whose set-up resets the class flags
    test::TestWorld w;
    // Not owned: clients().analytics holds the object. It is null until install() runs, and a
    // second install() replaces both the object and this pointer.
    SimulatedAnalytics* client = nullptr;

    // Call this before the frame in which the handler starts, because that is when the check is
    // asked. The raw pointer is taken before the move, which leaves c empty.
    void install(DependencyStatus answer = DependencyStatus::Available) {
        auto c = std::make_unique<SimulatedAnalytics>(*w, SimulatedAnalyticsSettings{answer, kAnswerDelay});
        client = c.get();
        clients().analytics = std::move(c);
    }
    // Only adds the component. The check is asked in the next frame, so a test can still act
    // between this call and the start of the check.
    FirebaseHandler& startHandler() {
        return w->createObject("Firebase").addComponent<FirebaseHandler>();
    }
    // Takes the client through a successful check, so that tests of events begin with the flag up.
    // The fatal assertion leaves this function only; the calling test carries on and is reported
    // as failed.
    void startReady() {
        install();
        startHandler();
        w.run(kAnswerDelay + 0.1);
        ASSERT_TRUE(Constant::firebaseInitialized);
    }
    // Names in the order in which the client recorded them. It dereferences client, so install()
    // must have run first.
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& e : client->events()) names.push_back(e.name);
        return names;
    }
    // Runs before the fixture's members are destroyed. The client was built on the world, so it
    // has to go while w still exists.
    void TearDown() override { clients().analytics.reset(); }
};

// ---- start-up -------------------------------------------------------------------------

TEST_F(GameAnalytics, StartUpWaitsForTheAnswerThenEnablesCollectionAndRaisesBothFlags) {
    install();
    FirebaseHandler& handler = startHandler();
    w->frame(kFrame);  // started: the check is asked
    // UnavailableOther is what the handler holds while no answer has come, so on its own it does
    // not tell a pending check from a failed one.
    EXPECT_EQ(handler.dependencyStatus, DependencyStatus::UnavailableOther);
    EXPECT_FALSE(handler.firebaseInitialized);
    EXPECT_FALSE(Constant::firebaseInitialized);
    // The check was asked in the frame above, so the whole delay is counted from there.
    w.run(kAnswerDelay);
    EXPECT_EQ(handler.dependencyStatus, DependencyStatus::Available);
    EXPECT_TRUE(handler.firebaseInitialized);
    EXPECT_TRUE(Constant::firebaseInitialized);
    EXPECT_TRUE(client->initialised()) << "collection was enabled";
    EXPECT_EQ(w.log->count("GG >>Enabling data collection Firebase."), 1);
    EXPECT_EQ(w.log->count("Could not resolve"), 0);
}

TEST_F(GameAnalytics, AFailedCheckWritesItsStatusAndLeavesTheFlagsDown) {
    for (DependencyStatus status : {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailablePermission,
                                    DependencyStatus::UnavailableUpdaterequired}) {
        SCOPED_TRACE(dependencyStatusName(status));
        // The three passes share one world and one log. The flags and the client are renewed in
        // each pass, so an empty event list speaks for this status alone.
        ClassFlags::resetAll();
        install(status);
        FirebaseHandler& handler = startHandler();
        w.run(kAnswerDelay + 0.1);
        EXPECT_EQ(handler.dependencyStatus, status);
        EXPECT_FALSE(handler.firebaseInitialized);
        EXPECT_FALSE(Constant::firebaseInitialized);
        // The leading space belongs to the message, which is why whole lines are compared below.
        const std::string line = std::string(" GG >>Could not resolve all Firebase dependencies: ") +
                                 dependencyStatusName(status);
        EXPECT_TRUE(std::any_of(w.log->lines.begin(), w.log->lines.end(),
                                [&](const LogRecorder::Line& l) { return l.text == line; }))
            << "expected the exact line \"" << line << "\"";

        // Both senders are tried, since design events and revenue events must each stay silent
        // while the flag is down.
        Constant::LogDesignEvent("After_Failure");
        LogAdImpression("AppLovin", "unit", "INTER", 0.1);
        EXPECT_TRUE(client->events().empty());
    }
    EXPECT_EQ(w.log->count("GG >>Enabling data collection"), 0);
}

TEST_F(GameAnalytics, TheFlagRisesEvenIfTheAskingComponentIsGone) {
    install();
    FirebaseHandler& handler = startHandler();
    // This frame lets the component ask its question. It is destroyed with most of the delay still
    // to run, so the answer arrives after it has gone; from then on only the static flag may be
    // read, not handler.
    w->frame(kFrame);
    w->destroy(handler.gameObject());
    w.run(kAnswerDelay + 0.1);
    EXPECT_TRUE(Constant::firebaseInitialized);
}

TEST_F(GameAnalytics, WithoutAClientNothingIsSentAndNothingBreaks) {
    startHandler();
    w.run(kAnswerDelay + 0.1);
    EXPECT_FALSE(Constant::firebaseInitialized);
    // Raised by hand, as no client is there to answer. Otherwise the calls below would stop at the
    // flag and never come to the case of a missing client.
    Constant::firebaseInitialized = true;
    Constant::LogDesignEvent("No_Client");
    LogAdImpression("AppLovin", "unit", "INTER", 1.0);
    AdsLogsHelper::Logs(Ads_Events::Initialized);
    // The echo depends on the flag and not on the client, so the line is written although nothing
    // can be sent.
    EXPECT_EQ(w.log->count("event Is:: No_Client"), 1);
}

// ---- design events --------------------------------------------------------------------

TEST_F(GameAnalytics, DesignEventsBeforeTheClientIsReadyAreDroppedForGood) {
    install();
    startHandler();
    // No frame has run yet, so the check has not even been asked.
    Constant::LogDesignEvent("Too_Early");
    AdsLogsHelper::Logs(Ads_Events::Initializing);
    w.run(kAnswerDelay + 0.1);
    ASSERT_TRUE(Constant::firebaseInitialized);
    Constant::LogDesignEvent("On_Time");
    // The extra second gives a queued event time to turn up; the single name below then shows that
    // the early ones were dropped and not delayed.
    w.run(1.0);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"On_Time"});
    EXPECT_EQ(w.log->count("event Is:: Too_Early"), 0);
    EXPECT_EQ(w.log->count("event Is:: AppLovin_Initializing"), 0);
    EXPECT_EQ(w.log->count("not initialised"), 0) << "the game's own flag keeps them from the client";
}

TEST_F(GameAnalytics, DesignEventNamesAreSanitisedEchoedAndSentWithoutParameters) {
    startReady();
    struct Case {
        std::string given, sent;
    };
    // Each colon or dot becomes one underscore and runs are not merged, so "Plane..Unlocked" keeps
    // two.
    const Case cases[] = {
        {"Level:Complete.Mode2", "Level_Complete_Mode2"},
        {"Plane..Unlocked", "Plane__Unlocked"},
        {"a:b:c", "a_b_c"},
        {"Menu_Play_1", "Menu_Play_1"},
        {"Case Kept Spaces", "Case Kept Spaces"},  // no other change: the client refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const size_t before = client->events().size();
        Constant::LogDesignEvent(c.given);
        EXPECT_EQ(w.log->count("event Is:: " + c.sent), 1);
        const auto events = client->events();
        ASSERT_EQ(events.size(), before + 1);
        // A name the client refuses still adds one event, recorded under kErrorEventName. That is
        // why the count rises by one for "Case Kept Spaces" too.
        if (SimulatedAnalytics::eventNameProblem(c.sent).empty()) {
            EXPECT_EQ(events.back().name, c.sent);
            EXPECT_TRUE(events.back().parameters.empty());
        } else {
            EXPECT_EQ(events.back().name, SimulatedAnalytics::kErrorEventName);
        }
    }
    // The cast gives the null a string pointer's type. The five cases above left five events, and
    // a null name must add none.
    Constant::LogDesignEvent(static_cast<const char*>(nullptr));
    EXPECT_EQ(client->events().size(), std::size(cases));
}

// ---- MAX event names ------------------------------------------------------------------

// The name each Ads_Events value sends; "" sends nothing.
const char* const kExpectedNames[] = {
    "AppLovin_Initializing", "AppLovin_Initialized", "AppLovin_iAd_Request", "AppLovin_rAd_Request",
    "AppLovin_iAd_Loaded", "AppLovin_rAd_Loaded", "AppLovin_iAd_ShowCall", "AppLovin_rAd_ShowCall",
    "AppLovin_iAd_WillDisplay", "AppLovin_rAd_WillDisplay", "AppLovin_smalllBanner_WillDisplay",
    "AppLovin_mediumBanner_WillDisplay", "AppLovin_iAd_Displayed", "AppLovin_rAd_Displayed",
    "AppLovin_iAd_NoInventory", "AppLovin_rAd_NoInventory", "AppLovin_rAd_Started", "AppLovin_rAd_Reward",
    "AppLovin_iAd_Clicked", "AppLovin_rAd_Clicked", "AppLovin_iAd_Closed", "AppLovin_rAd_Closed",
    "",  // 22
    "AppLovin_Adapters_Initialized", "AppLovin_NotInitialized", "AppLovin_SB_Request", "AppLovin_AB_Request",
    "AppLovin_MB_Request", "AppLovin_SB_ShowCall", "AppLovin_AB_ShowCall", "AppLovin_MB_ShowCall",
    "AppLovin_SB_Loaded", "AppLovin_AB_Loaded", "AppLovin_MB_Loaded", "AppLovin_SB_NoInventory",
    "AppLovin_AB_NoInventory", "AppLovin_MB_NoInventory", "AppLovin_SB_Displayed", "AppLovin_AB_Displayed",
    "AppLovin_MB_Displayed",
    "", "", "", "", "", "", "", "", "",  // 40 to 48
    "AppLovin_NotReadyNoInternet", "AppLovin_OfflineInit", "AppLovin_iAd_RewardFailedToShow",
    "AppLovin_rAd_RewardFailedToShow", "AppLovin_iad_NotLoaded", "AppLovin_iad_NotLoaded",
    "AppLovin_smallBanner_NotLoaded", "AppLovin_mediumBanner_NotLoaded", "AppLovin_SB_Hide", "AppLovin_MB_Hide",
    "AppLovin_AppOpen_LoadRequest", "AppLovin_AppOpen_Loaded", "AppLovin_AppOpen_NotLoaded",
    "AppLovin_AppOpen_Closed", "AppLovin_AppOpen_ShowCall", "AppLovin_AppOpen_NoInventory",
    "AppLovin_AppOpen_Displayed", "AppLovin_AppOpen_Clicked", "AppLovin_AppOpen_FailedToShow",
    "AppLovin_AppOpen_WillDisplay",
};
// The table is indexed by the enumeration's value, so a new value stops the build until a row is
// added. Only the length is checked here; the order is left to the test below.
static_assert(std::size(kExpectedNames) == kAdsEventsCount);

TEST_F(GameAnalytics, EveryAdsEventSendsItsNameOrNothing) {
    startReady();
    // Its row in the table is "" because it sends no event, yet it writes a line. It must
    // therefore be tested before the general empty case, which expects no line at all.
    constexpr int kOffline = 47;
    for (int value = 0; value < kAdsEventsCount; ++value) {
        const std::string expected = kExpectedNames[value];
        SCOPED_TRACE("Ads_Events " + std::to_string(value) + " \"" + expected + "\"");
        const size_t eventsBefore = client->events().size();
        const size_t linesBefore = w.log->lines.size();
        AdsLogsHelper::Logs(static_cast<Ads_Events>(value));
        const auto events = client->events();
        // Just the lines this one call wrote, cut off at the count taken before it.
        const std::vector<LogRecorder::Line> lines(w.log->lines.begin() + linesBefore, w.log->lines.end());
        if (value == kOffline) {
            EXPECT_EQ(events.size(), eventsBefore);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].text, "GG >> AppLovin_iad_ShowCall_Offline");
        } else if (expected.empty()) {
            EXPECT_EQ(events.size(), eventsBefore);
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(events.size(), eventsBefore + 1);
            EXPECT_EQ(events.back().name, expected);
            EXPECT_TRUE(events.back().parameters.empty());
            ASSERT_EQ(lines.size(), 1u) << "the echo and nothing from the client";
            EXPECT_EQ(lines[0].text, "event Is:: " + expected);
        }
    }
}

TEST_F(GameAnalytics, ValuesOutsideTheEnumerationDoNothing) {
    startReady();
    const size_t linesBefore = w.log->lines.size();
    // -1 and kAdsEventsCount are the nearest values on either side of the valid range, and the
    // 32-bit limits are the farthest.
    for (int value : {-1, kAdsEventsCount, 1000, INT32_MIN, INT32_MAX}) AdsLogsHelper::Logs(static_cast<Ads_Events>(value));
    EXPECT_TRUE(client->events().empty());
    EXPECT_EQ(w.log->lines.size(), linesBefore);
}

TEST_F(GameAnalytics, LogEventIsADesignEvent) {
    startReady();
    // The colon is there to be replaced: its arrival as an underscore shows that the call takes
    // the sanitising path.
    AdsLogsHelper::LogEvent("Helper:Direct");
    EXPECT_EQ(sentNames(), std::vector<std::string>{"Helper_Direct"});
}

// ---- the revenue event ----------------------------------------------------------------

TEST_F(GameAnalytics, AdImpressionCarriesSixParametersInOrder) {
    startReady();
    const size_t linesBefore = w.log->lines.size();
    // Zero and negative revenue are sent like any other amount, so three calls must give three
    // events.
    for (double revenue : {0.0, 0.00125, -1.0}) LogAdImpression("AdMob:bidding", "ca-unit.1", "INTER", revenue);
    const auto events = client->events();
    ASSERT_EQ(events.size(), 3u);
    const double revenues[] = {0.0, 0.00125, -1.0};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = events[i];
        EXPECT_EQ(e.name, "ad_impression");
        ASSERT_EQ(e.parameters.size(), 6u);
        const char* names[] = {"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"};
        for (size_t p = 0; p < 6; ++p) EXPECT_EQ(e.parameters[p].name, names[p]);
        // The platform is fixed. The caller's first argument goes to ad_source instead, as the
        // next check shows.
        EXPECT_EQ(std::get<std::string>(e.parameters[0].value), "AppLovin");
        EXPECT_EQ(std::get<std::string>(e.parameters[1].value), "AdMob:bidding") << "values are not sanitised";
        EXPECT_EQ(std::get<std::string>(e.parameters[2].value), "ca-unit.1");
        EXPECT_EQ(std::get<std::string>(e.parameters[3].value), "INTER");
        // Compared exactly, so 0.00125 must arrive unrounded. std::get throws on another type, so
        // even 0.0 has to be stored as a double.
        EXPECT_EQ(std::get<double>(e.parameters[4].value), revenues[i]);
        EXPECT_EQ(std::get<std::string>(e.parameters[5].value), "USD");
    }
    EXPECT_EQ(w.log->lines.size(), linesBefore) << "no echo";
}

TEST_F(GameAnalytics, AdImpressionBeforeReadyIsDroppedForGood) {
    install();
    startHandler();
    LogAdImpression("AppLovin", "unit", "REWARDED", 0.5);
    w.run(kAnswerDelay + 0.1);
    ASSERT_TRUE(Constant::firebaseInitialized);
    // Time for a held-back event to appear after the flag has risen; none may.
    w.run(0.5);
    EXPECT_TRUE(client->events().empty());
}

TEST_F(GameAnalytics, AdImpressionFromTheMediationThread) {
    startReady();
    // Joined at once, so the thread has finished before the events are read. The first of the
    // twenty calls carries zero revenue and must count as well.
    std::thread([] {
        for (int i = 0; i < 20; ++i) LogAdImpression("AppLovin", "unit", "BANNER", 0.01 * i);
    }).join();
    w->frame(kFrame);
    const auto names = sentNames();
    EXPECT_EQ(names, std::vector<std::string>(20, "ad_impression"));
}

// ---- the rest -------------------------------------------------------------------------

TEST_F(GameAnalytics, TypesAreRegisteredAndTheFlagsReset) {
    const TypeInfo* handler = TypeRegistry::global().find("FirebaseHandler");
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(handler->operation("StartMessiging"), nullptr);
    EXPECT_NE(TypeRegistry::global().find("AdsLogsHelper"), nullptr);
    // Both flags are raised first, so that the reset has something to undo.
    Constant::firebaseInitialized = true;
    Constant::firstAppOpenShown = true;
    ClassFlags::resetAll();
    EXPECT_FALSE(Constant::firebaseInitialized);
    EXPECT_FALSE(Constant::firstAppOpenShown);
}

TEST_F(GameAnalytics, LoggingWritesAnyPrintableMessage) {
    Logging::Log("GG >> Admob: banner loaded");
    Logging::Log(42);
    Logging::Log(std::string("text"));
    // Guards the steps back from the end of the list below. The last three lines are read because
    // the log may already hold others.
    ASSERT_GE(w.log->lines.size(), 3u);
    const auto last = w.log->lines.end();
    EXPECT_EQ((last - 3)->text, "GG >> Admob: banner loaded");
    EXPECT_EQ((last - 2)->text, "42");
    EXPECT_EQ((last - 1)->text, "text");
}

}  // namespace
}  // namespace sky
