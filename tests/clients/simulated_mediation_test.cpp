// The simulated mediation client: initialisation, loads and their scripted failures, shows
// and their refusals, the order of reward and hidden events, the focus a full-screen ad
// takes, ad views, the profile file, and the delivery of events from the client's thread
// to the main thread in time and in a repeatable order.
#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clients/history.h"
#include "clients/mediation/mediation_profile.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/world.h"
#include "support/frame_probe.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Plays a simulated mediation client in a test world and checks its answers, their order and the
// thread and frame they arrive in. A Rig pumps the client at the start of each frame, while a
// Listener turns its events into short texts such as "INTER loaded". Those texts are kept twice:
// once as raised, under a lock, and once as handed to the main thread with the frame number.
// Initialisation has to finish before loads or shows are accepted, and an ad has to be loaded
// before it is shown. The later tests cover the profile parser and the bounded histories.
constexpr float kFrame = 1.0f / 64.0f;  // exact in binary: due times land on frames
const std::string kInter = "inter-unit";
const std::string kRewarded = "rewarded-unit";
const std::string kAppOpen = "appopen-unit";

// Fixed latencies and certain fill, so results do not hang on the seed. In frames, initialisation
// takes 16 (0.25 × 64) and a load 32. With autoClose off, a full-screen ad stays up until a test
// closes it.
MediationSettings steady() {
    MediationSettings s;
    s.initLatency = 0.25;
    s.fillRate = 1.0;
    s.loadLatency = 0.5;
    s.loadLatencyJitter = 0.0;
    s.autoClose = false;
    return s;
}

using test::FrameProbe;

// Hears every event of the client, on whatever thread it comes, and hands each on to the
// main thread as a game would.
class Listener {
public:
    struct Heard {
        std::string what;
        bool onClientThread;
    };
    struct Handed {
        long long frame;
        std::string what;
    };

    // Built on the main thread, whose id it keeps to tell the two threads apart. The handlers hold
    // this and are never removed, so the client must go before the listener does.
    Listener(MediationClient& client, World& world) : world_(world), main_(std::this_thread::get_id()) {
        client.sdkInitialized.add([this](const MaxSdkConfiguration& c) {
            hear(c.isSuccessfullyInitialized ? "SDK initialised" : "SDK not initialised");
        });
        for (AdFormat f : {AdFormat::Banner, AdFormat::MRec, AdFormat::Interstitial, AdFormat::Rewarded,
                           AdFormat::AppOpen}) {
            const std::string name = adFormatLabel(f);
            AdFormatEvents& e = client.events(f);
            // The capture copies name, which is local to one turn of the loop; a reference to it
            // would dangle by the time the event is raised.
            e.loaded.add([=, this](const std::string&, const MaxAdInfo&) { hear(name + " loaded"); });
            e.loadFailed.add([=, this](const std::string&, const MaxErrorInfo& error) {
                hear(name + " load failed " + std::to_string(error.code));
            });
            e.displayed.add([=, this](const std::string&, const MaxAdInfo&) { hear(name + " displayed"); });
            e.displayFailed.add([=, this](const std::string&, const MaxErrorInfo& error, const MaxAdInfo&) {
                hear(name + " display failed " + std::to_string(error.code));
            });
            e.clicked.add([=, this](const std::string&, const MaxAdInfo&) { hear(name + " clicked"); });
            e.hidden.add([=, this](const std::string&, const MaxAdInfo&) { hear(name + " hidden"); });
            e.revenuePaid.add([=, this](const std::string&, const MaxAdInfo& info) {
                // Stored before hear, so a test that has seen the revenue text through the locked
                // list is sure to find the matching information here.
                lastRevenue = info;
                hear(name + " revenue");
            });
            e.rewardReceived.add([=, this](const std::string&, const MaxReward&, const MaxAdInfo&) {
                hear(name + " reward");
            });
        }
    }

    // Hands out a copy, so callers loop over it without holding the lock that the client's thread
    // needs in order to record the next event.
    std::vector<Heard> heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Heard& h : heard()) out.push_back(h.what);
        return out;
    }
    // Main thread: what has reached it, with the frame it reached it in.
    std::vector<Handed> handed;
    MaxAdInfo lastRevenue;  // written and read only while the client waits for delivery

private:
    // Called on the raising thread. The text is recorded before it is posted, so a text in handed
    // has its entry in heard_ already, and equal sizes mean that nothing is still on its way.
    void hear(std::string what) {
        {
            std::lock_guard lock(mutex_);
            heard_.push_back({what, std::this_thread::get_id() != main_});
        }
        World* world = &world_;
        // The closure reads the frame number when it runs, which makes it the frame of arrival. It
        // appends to handed without a lock because the dispatcher runs it on the main thread.
        world->dispatcher().post([this, world, what] { handed.push_back({world->time().frameCount, what}); });
    }

    World& world_;
    std::thread::id main_;
    mutable std::mutex mutex_;
    std::vector<Heard> heard_;
};

// A world, the client pumped at the start of every frame, and a listener.
struct Rig {
    World world;
    std::unique_ptr<SimulatedMediation> sim;
    std::unique_ptr<Listener> listener;
    FrameProbe* probe = nullptr;

    // The listener is attached before any call is made, so it misses no event. The hook calls
    // through sim in every frame, so no frame may run once sim is gone.
    explicit Rig(MediationSettings settings = steady(), uint64_t seed = 1) : world(WorldSettings{{}, {}, seed}) {
        sim = std::make_unique<SimulatedMediation>(world, std::move(settings));
        listener = std::make_unique<Listener>(*sim, world);
        world.setPlatformEvents([this] { sim->deliverDue(); });
        probe = &world.createObject("Probe").addComponent<FrameProbe>();
    }
    ~Rig() {
        // The listener is declared after sim and would otherwise be destroyed first, leaving the
        // client with handlers that point to it.
        sim.reset();  // before the world it posts to
    }
    void frame() { world.frame(kFrame); }
    void run(double seconds) {
        // Whole frames run until the time is reached: 0.25 seconds takes 16, and 0.1, which is 6.4
        // frames, takes 7. The small subtraction keeps rounding from adding another.
        const double end = world.time().unscaledTime + seconds - 1e-9;
        while (world.time().unscaledTime < end) frame();
    }
    // Goes by steady's latency, so it fits settings that leave initLatency alone. The run is one
    // frame longer than needed and asserts nothing.
    void initialise() {
        sim->setSdkKey("key");
        sim->initializeSdk();
        run(steady().initLatency + kFrame);
    }
    bool heard(const std::string& what) const {
        for (const auto& h : listener->heard())
            if (h.what == what) return true;
        return false;
    }
    // Runs until `what` has been heard, at most `limit` seconds.
    bool runUntil(const std::string& what, double limit = 10.0) {
        // An event heard earlier ends the wait before any frame runs, so this finds the first
        // occurrence of a text and not a new one; count serves where repeats matter.
        const double end = world.time().unscaledTime + limit;
        while (!heard(what) && world.time().unscaledTime < end) frame();
        return heard(what);
    }
    // Counts what was raised, whether or not it has reached the main thread yet.
    size_t count(const std::string& what) const {
        size_t n = 0;
        for (const auto& h : listener->heard()) n += h.what == what;
        return n;
    }
};

TEST(SimulatedMediation, InitialisationAnswersLaterWithItsSuccessFlag) {
    struct Case {
        std::string name, sdkKey;
        bool initSucceeds;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a key", "key", true, true},
        {"no key", "", true, false},
        {"the service fails", "key", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediationSettings s = steady();
        s.initSucceeds = c.initSucceeds;
        Rig rig(s);
        rig.sim->setSdkKey(c.sdkKey);
        rig.sim->initializeSdk();
        // Made while initialisation is pending, so it is turned down with -4001 at once and is the
        // one event heard before the start is answered.
        rig.sim->loadInterstitial(kInter);  // before completion: refused
        // Stops after 15 frames, at 0.234375 seconds. The single frame further on lands exactly on
        // 0.25, which pins the answer to the first frame that reaches its due time.
        rig.run(0.25 - kFrame);
        EXPECT_FALSE(rig.sim->isInitialized());
        EXPECT_EQ(rig.listener->names(), std::vector<std::string>{"INTER load failed -4001"});
        rig.frame();
        EXPECT_EQ(rig.sim->isInitialized(), c.expected);
        EXPECT_TRUE(rig.heard(c.expected ? "SDK initialised" : "SDK not initialised"));
        rig.sim->loadInterstitial(kInter);
        rig.run(1.0);
        // After a failed start a load is still refused, so having received an answer is not enough
        // to make the client usable.
        EXPECT_EQ(rig.heard("INTER loaded"), c.expected);
    }
}

TEST(SimulatedMediation, AnAdIsReadyOnlyOnceItsLoadedEventIsRaised) {
    Rig rig;
    rig.initialise();
    std::vector<bool> readyInHandler;
    // Asks from inside the handler, because games often show an ad right there: the ready state
    // has to be set before the event is raised. One true in the list also means the event came
    // once.
    rig.sim->interstitialEvents().loaded.add(
        [&](const std::string& unit, const MaxAdInfo&) { readyInHandler.push_back(rig.sim->isInterstitialReady(unit)); });
    rig.sim->loadInterstitial(kInter);
    while (!rig.heard("INTER loaded")) {
        EXPECT_FALSE(rig.sim->isInterstitialReady(kInter)) << "at " << rig.world.time().unscaledTime;
        rig.frame();
    }
    EXPECT_EQ(readyInHandler, std::vector<bool>{true});
    EXPECT_TRUE(rig.sim->isInterstitialReady(kInter));
    EXPECT_FALSE(rig.sim->isRewardedAdReady(kInter)) << "ready is per format";
    rig.sim->showInterstitial(kInter);
    // Checked without a frame in between, so the ad is spent by the show call itself and not when
    // it appears or closes.
    EXPECT_FALSE(rig.sim->isInterstitialReady(kInter)) << "a shown ad is used up";
}

TEST(SimulatedMediation, LoadAnswersFollowTheScriptThenTheFillRateAndTheNetwork) {
    struct Case {
        std::string name;
        std::vector<int> profileScript, addedScript;
        double fillRate;
        bool offline;
        std::vector<std::string> expected;
    };
    // A load takes one script entry, with 0 for a fill and any other number as the error code. The
    // profile's entries come before the added ones, then the fill rate decides. Without a network
    // the answer is -1009 even when the script says 0.
    const std::vector<Case> cases = {
        {"every failure code, then fill", {204, -1009, -1000, -1001, 0}, {}, 1.0, false,
         {"INTER load failed 204", "INTER load failed -1009", "INTER load failed -1000", "INTER load failed -1001",
          "INTER loaded"}},
        {"the profile's script before the added one", {-1001}, {204, 0}, 1.0, false,
         {"INTER load failed -1001", "INTER load failed 204", "INTER loaded"}},
        {"no fill once the script is out", {0}, {}, 0.0, false, {"INTER loaded", "INTER load failed 204"}},
        {"no network whatever the script", {0}, {}, 1.0, true, {"INTER load failed -1009", "INTER load failed -1009"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediationSettings s = steady();
        s.fillRate = c.fillRate;
        s.script(AdFormat::Interstitial) = c.profileScript;
        Rig rig(s);
        rig.sim->scriptLoads(AdFormat::Interstitial, c.addedScript);
        rig.initialise();
        // Changed after initialisation so that just the loads meet the missing network.
        if (c.offline) rig.world.app().internetReachability = NetworkReachability::NotReachable;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // A loaded ad is used up first, so that every load asks the service again.
            if (rig.sim->isInterstitialReady(kInter)) rig.sim->showInterstitial(kInter);
            rig.sim->loadInterstitial(kInter);
            rig.run(0.5 + kFrame);
        }
        std::vector<std::string> answers;
        // Reads what the client raised rather than what was handed over, so a full-screen ad that
        // is still up does not hide answers. The prefix matches both "INTER loaded" and "INTER
        // load failed", and skips the events of the shows in between.
        for (const std::string& n : rig.listener->names())
            if (n.starts_with("INTER load")) answers.push_back(n);
        EXPECT_EQ(answers, c.expected);
    }
}

TEST(SimulatedMediation, ShowFailsWhenNothingIsReadyOrAnotherAdIsUp) {
    struct Case {
        std::string name;
        std::function<void(Rig&)> before;
        AdFormat format;
        std::string unit;
        std::string expected;
    };
    auto loadAll = [](Rig& r) {
        r.sim->loadInterstitial(kInter);
        r.sim->loadRewardedAd(kRewarded);
        r.run(0.5 + kFrame);
    };
    const std::vector<Case> cases = {
        {"nothing loaded", [](Rig&) {}, AdFormat::Interstitial, kInter, "INTER display failed -4002"},
        {"still loading", [](Rig& r) { r.sim->loadRewardedAd(kRewarded); }, AdFormat::Rewarded, kRewarded,
         "REWARDED display failed -4002"},
        {"used up by the show before", [&](Rig& r) {
             // Closing the first ad and letting that settle matters: with it still up, the second
             // show would be refused with -4003 for another reason than the one tested.
             loadAll(r);
             r.sim->showInterstitial(kInter);
             r.run(0.1);
             r.sim->closeAd();
             r.run(0.1);
         },
         AdFormat::Interstitial, kInter, "INTER display failed -4002"},
        {"another full-screen ad is up", [&](Rig& r) {
             // Both ads are loaded first, so the rewarded one is ready and the refusal can come
             // from the open interstitial alone. No frame follows this show: the ad has to count
             // as up from the call on.
             loadAll(r);
             r.sim->showInterstitial(kInter);
         },
         AdFormat::Rewarded, kRewarded, "REWARDED display failed -4003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.initialise();
        c.before(rig);
        // Taken before the tested show because the row for a used-up ad has displayed one already;
        // the check is that this number does not grow.
        const size_t displays = rig.count(std::string(adFormatLabel(c.format)) + " displayed");
        rig.sim->showAd(c.format, c.unit);
        rig.run(0.25);
        EXPECT_EQ(rig.count(c.expected), 1u);
        EXPECT_EQ(rig.count(std::string(adFormatLabel(c.format)) + " displayed"), displays);
    }
    Rig early;
    early.sim->showInterstitial(kInter);
    early.run(0.1);
    EXPECT_TRUE(early.heard("INTER display failed -4001")) << "before initialisation";
}

TEST(SimulatedMediation, RewardAndHiddenComeInTheConfiguredOrder) {
    struct Case {
        RewardOrder order;
        std::vector<std::string> afterDisplay;
    };
    const std::vector<Case> cases = {
        {RewardOrder::RewardFirst, {"REWARDED reward", "REWARDED hidden"}},
        {RewardOrder::HiddenFirst, {"REWARDED hidden", "REWARDED reward"}},
        {RewardOrder::RewardMissing, {"REWARDED hidden"}},
        {RewardOrder::RewardTwice, {"REWARDED reward", "REWARDED reward", "REWARDED hidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rewardOrderName(c.order));
        // The ad closes itself after 2 seconds, so it is watched to the end and the configured
        // order alone decides whether a reward comes, and how often.
        MediationSettings s = steady();
        s.rewardOrder = c.order;
        s.autoClose = true;
        s.rewardedLength = 2.0;
        Rig rig(s);
        rig.initialise();
        rig.sim->loadRewardedAd(kRewarded);
        ASSERT_TRUE(rig.runUntil("REWARDED loaded"));
        rig.sim->showRewardedAd(kRewarded);
        ASSERT_TRUE(rig.runUntil("REWARDED hidden"));
        // With HiddenFirst the reward follows the hidden event, so stopping at hidden would miss
        // it. The extra time also lets an unwanted reward turn up in the RewardMissing row.
        rig.run(0.5);
        std::vector<std::string> after;
        bool displayed = false;
        for (const std::string& n : rig.listener->names()) {
            // Keeps the two kinds being ordered and leaves out others such as revenue, whose place
            // is not under test here.
            if (displayed && (n == "REWARDED reward" || n == "REWARDED hidden")) after.push_back(n);
            displayed = displayed || n == "REWARDED displayed";
        }
        EXPECT_EQ(after, c.afterDisplay);
        EXPECT_FALSE(rig.sim->fullScreenAdShowing());
    }
}

TEST(SimulatedMediation, AFullScreenAdHoldsTheFocusUntilItCloses) {
    struct Case {
        std::string name;
        bool autoClose;
        double length;
    };
    // The length of 100 seconds keeps the countdown from ending during the second row, so there
    // closeAd is what takes the ad down.
    for (const Case& c : std::vector<Case>{{"closes by itself", true, 3.0}, {"closed by the user", false, 100.0}}) {
        SCOPED_TRACE(c.name);
        MediationSettings s = steady();
        s.autoClose = c.autoClose;
        s.interstitialLength = c.length;
        Rig rig(s);
        // Each focus change with the number of events the game had been handed by then.
        std::vector<std::pair<size_t, bool>> focus;
        // Noting how many events had been handed over at each change places the focus among them,
        // which the final check needs.
        rig.probe->focus = [&](bool f) { focus.push_back({rig.listener->handed.size(), f}); };
        rig.initialise();
        rig.sim->loadInterstitial(kInter);
        ASSERT_TRUE(rig.runUntil("INTER loaded"));
        rig.sim->showInterstitial(kInter);
        ASSERT_TRUE(rig.runUntil("INTER displayed"));
        const double shownAt = rig.world.time().unscaledTime;
        rig.frame();  // the focus change reaches the components a frame after it is handed over
        EXPECT_FALSE(rig.world.app().isFocused());
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_FALSE(focus[0].second);
        if (!c.autoClose) {
            rig.run(5.0);
            EXPECT_TRUE(rig.sim->fullScreenAdShowing()) << "stays up until closed";
            rig.sim->closeAd();
        }
        ASSERT_TRUE(rig.runUntil("INTER hidden", 10.0));
        if (c.autoClose) {
            // Two frames of slack, as both the display and the hiding are noticed in whole frames.
            EXPECT_NEAR(rig.world.time().unscaledTime - shownAt, c.length, 2 * kFrame);
        }
        EXPECT_TRUE(rig.world.app().isFocused());
        ASSERT_EQ(focus.size(), 2u);
        EXPECT_TRUE(focus[1].second);
        // The game is back in front before it hears that the ad was hidden.
        const auto& handed = rig.listener->handed;
        size_t hidden = 0;
        while (hidden < handed.size() && handed[hidden].what != "INTER hidden") ++hidden;
        ASSERT_LT(hidden, handed.size());
        // If hidden is entry 4 of handed, the focus must have come back with at most 4 entries
        // there; 5 would mean the game heard of the closing while still in the background.
        EXPECT_LE(focus[1].first, hidden);
    }
}

// A scene of several ads with a jittered latency: loads, shows, closes, a click.
void playScene(Rig& rig) {
    // Checks no outcome itself: under jittered settings an ad may not have loaded, and its show
    // then gives a failure event instead. The tests compare whatever comes out, so changing a step
    // or a pause changes the scene for all of them.
    rig.initialise();
    rig.sim->loadInterstitial(kInter);
    rig.sim->loadRewardedAd(kRewarded);
    rig.sim->loadAppOpenAd(kAppOpen);
    rig.run(2.0);
    rig.sim->showInterstitial(kInter);
    rig.run(0.3);
    rig.sim->clickAd();
    rig.run(1.3);
    rig.sim->showRewardedAd(kRewarded);  // refused: the interstitial is still up
    rig.run(3.0);
    rig.sim->loadInterstitial(kInter);
    rig.sim->showRewardedAd(kRewarded);
    rig.run(20.0);
    rig.sim->showAppOpenAd(kAppOpen);
    rig.run(8.0);
}

// Chance in both latency and fill, drawn from the seed, with ads of 1 to 2.5 seconds that close by
// themselves so that the long pauses of the scene outlast them.
MediationSettings jittered() {
    MediationSettings s = steady();
    s.loadLatency = 0.3;
    s.loadLatencyJitter = 0.9;
    s.fillRate = 0.7;
    s.autoClose = true;
    s.interstitialLength = 1.0;
    s.rewardedLength = 2.5;
    s.appOpenLength = 1.5;
    return s;
}

TEST(SimulatedMediation, EventsReachTheMainThreadBeforeTheFramePassingTheirDueTime) {
    for (bool onMain : {false, true}) {
        SCOPED_TRACE(onMain ? "delivered on the main thread" : "delivered on the client's thread");
        MediationSettings s = jittered();
        s.eventsOnMainThread = onMain;
        Rig rig(s);
        // Per frame the game ran (none runs while a full-screen ad is up): its unscaled
        // time, and how many events had reached the main thread by the time the frame's
        // per-frame steps began.
        std::map<long long, double> frameTime{{0, 0.0}};
        // The entry for frame 0 in both maps stands for the time before the first update, so the
        // step back to an earlier frame below has somewhere to go.
        std::map<long long, size_t> handedBeforeUpdate{{0, 0}};
        rig.probe->update = [&] {
            frameTime[rig.world.time().frameCount] = rig.world.time().unscaledTime;
            handedBeforeUpdate[rig.world.time().frameCount] = rig.listener->handed.size();
        };
        playScene(rig);

        const auto deliveries = rig.sim->deliveries();
        const auto& handed = rig.listener->handed;
        // Has to hold before the loop, which pairs the two lists by index: the client's own log
        // against what arrived.
        ASSERT_EQ(handed.size(), deliveries.size());
        ASSERT_GT(handed.size(), 10u);
        for (size_t i = 0; i < handed.size(); ++i) {
            SCOPED_TRACE(deliveries[i].event + " due at " + std::to_string(deliveries[i].time));
            EXPECT_EQ(handed[i].what, deliveries[i].event);
            const auto at = frameTime.find(handed[i].frame);
            ASSERT_NE(at, frameTime.end()) << "reached the game in a frame the game ran";
            ASSERT_NE(at, frameTime.begin());
            // Not before it was due, and in the first frame of the game that passes its due
            // time (the first after the ad, for one due while the game was suspended) unless
            // it answers a call made in the frame before (those wait one frame).
            EXPECT_GE(at->second + 1e-9, deliveries[i].time);
            // Looks at the game frame before the arrival. For an event due at 1.005 the bound is
            // 1.020625, so arriving at 1.015625 or 1.03125 passes, while 1.046875 fails because
            // the frame at 1.03125 had already gone by.
            EXPECT_LT(std::prev(at)->second, deliveries[i].time + kFrame + 1e-9);
            EXPECT_LT(i, handedBeforeUpdate[handed[i].frame]) << "reached the game before the frame's updates";
            const bool revenue = deliveries[i].event.ends_with("revenue");
            // Revenue events come on the client's thread even when the settings ask for the main
            // thread, so a handler for them cannot rely on that setting.
            EXPECT_EQ(deliveries[i].onClientThread, !onMain || revenue);
        }
    }
}

TEST(SimulatedMediation, TwoRunsWithOneSeedHearTheSameEventsInTheSameFrames) {
    auto play = [](uint64_t seed) {
        Rig rig(jittered(), seed);
        playScene(rig);
        std::vector<std::string> seen;
        // Frame number and text together, taken from the main thread's list, so an event slipping
        // by one frame between runs would show up as a difference.
        for (const auto& h : rig.listener->handed) seen.push_back(std::to_string(h.frame) + " " + h.what);
        return seen;
    };
    const auto first = play(7);
    EXPECT_EQ(play(7), first);
    EXPECT_NE(play(8), first) << "the seed drives the latencies and the fill";
}

TEST(SimulatedMediation, AdViewsHaveFixedSizesAndRaiseNoScreenEvents) {
    EXPECT_EQ(adViewSize(AdFormat::Banner).width, 320);
    EXPECT_EQ(adViewSize(AdFormat::Banner).height, 50);
    EXPECT_EQ(adViewSize(AdFormat::MRec).width, 300);
    EXPECT_EQ(adViewSize(AdFormat::MRec).height, 250);

    Rig rig;
    rig.initialise();
    // Creating a view starts its load: no load call follows, yet both views are heard as loaded.
    // They stay invisible until shown.
    rig.sim->createBanner("banner", AdViewPosition::BottomCenter);
    rig.sim->setAdViewExtraParameter("banner", "adaptive_banner", "false");
    rig.sim->createMRec("mrec", AdViewPosition::Centered);
    rig.run(0.5 + kFrame);
    EXPECT_TRUE(rig.heard("BANNER loaded"));
    EXPECT_TRUE(rig.heard("MREC loaded"));
    auto banner = rig.sim->adView("banner");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->position, AdViewPosition::BottomCenter);
    EXPECT_EQ(banner->extras.at("adaptive_banner"), "false");
    EXPECT_FALSE(banner->visible);

    rig.sim->showAdView("mrec");
    rig.run(0.1);
    EXPECT_TRUE(rig.sim->adView("mrec")->visible);
    // Showing a loaded view pays once. Hiding and showing the same ad again leaves the count at 1.
    EXPECT_EQ(rig.count("MREC revenue"), 1u);
    rig.sim->hideAdView("mrec");
    rig.sim->showAdView("mrec");
    rig.run(0.1);
    EXPECT_EQ(rig.count("MREC revenue"), 1u) << "one impression per loaded ad";
    rig.sim->clickAdView("mrec");
    rig.run(0.1);
    EXPECT_TRUE(rig.heard("MREC clicked"));
    rig.sim->destroyAdView("mrec");
    EXPECT_FALSE(rig.sim->adView("mrec"));
    for (const std::string& n : rig.listener->names())
        EXPECT_TRUE(!n.ends_with("displayed") && !n.ends_with("hidden")) << n;
}

TEST(SimulatedMediation, AdInformationNamesTheUnitFormatNetworkAndRevenue) {
    struct Case {
        double unknownShare;
        bool known;
    };
    for (const Case& c : std::vector<Case>{{0.0, true}, {1.0, false}}) {
        MediationSettings s = steady();
        // A share of 0.0 makes revenue always known and 1.0 never, so neither row depends on the
        // seed. Unknown revenue is reported as -1.0, which code that adds up earnings has to leave
        // out.
        s.unknownRevenueShare = c.unknownShare;
        s.revenueMin = 0.001;
        s.revenueMax = 0.002;
        Rig rig(s);
        rig.initialise();
        rig.sim->loadAppOpenAd(kAppOpen);
        ASSERT_TRUE(rig.runUntil("APP_OPEN loaded"));
        rig.sim->showAppOpenAd(kAppOpen);
        ASSERT_TRUE(rig.runUntil("APP_OPEN revenue"));
        const MaxAdInfo& info = rig.listener->lastRevenue;
        EXPECT_EQ(info.adUnitIdentifier, kAppOpen);
        EXPECT_EQ(info.adFormat, "APP_OPEN");
        // A simulated network, never the name of a real one.
        EXPECT_TRUE(info.networkName.starts_with("SimNet ")) << info.networkName;
        if (c.known) {
            EXPECT_GE(info.revenue, 0.001);
            EXPECT_LE(info.revenue, 0.002);
        } else {
            EXPECT_EQ(info.revenue, -1.0);
        }
    }
}

TEST(SimulatedMediation, FreeRunningDeliveryHandsOnEverythingFromTheClientsThread) {
    MediationSettings s = jittered();
    // Frames no longer wait for the client's thread, so events may arrive in later frames than
    // they otherwise would. The test therefore counts them and says nothing about timing.
    s.waitForDelivery = false;
    Rig rig(s);
    playScene(rig);
    // Frames that move no time: whatever is in flight arrives, nothing new falls due.
    for (int i = 0; i < 3; ++i) {
        // The wait gets events in flight raised and posted; the frame of zero length then runs the
        // posts without moving the clock.
        rig.sim->waitUntilDelivered();
        rig.world.frame(0.0f);
    }
    // Late answers change what the scene gets (calls before initialisation fail), not
    // that every answer arrives: initialisation, three loads and four shows at least.
    const auto heard = rig.listener->heard();
    ASSERT_GE(heard.size(), 8u);
    for (const auto& h : heard) EXPECT_TRUE(h.onClientThread) << h.what;
    EXPECT_EQ(rig.listener->handed.size(), heard.size());
}

// ---- the profile file --------------------------------------------------------------------

TEST(MediationProfile, DefaultsServeAdsWithoutAFile) {
    const MediationSettings s;
    EXPECT_TRUE(s.initSucceeds);
    EXPECT_GT(s.fillRate, 0.5);
    EXPECT_LE(s.fillRate, 1.0);
    EXPECT_GT(s.loadLatency, 0.0);
    EXPECT_TRUE(s.autoClose);
    EXPECT_FALSE(s.eventsOnMainThread);
    EXPECT_TRUE(s.waitForDelivery);
    EXPECT_EQ(s.rewardOrder, RewardOrder::RewardFirst);
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) EXPECT_GT(s.adLength(f), 0.0);
}

TEST(MediationProfile, AFileSetsEveryKey) {
    const auto dir = test::freshTempDir("mediation-profile");
    const auto file = dir / "ads.json";
    // The temporary stream is closed at the end of this statement, so the file is complete when it
    // is loaded. The switches and the reward order are set to something other than their defaults,
    // so a key that was ignored would show.
    std::ofstream(file) << R"({
        "initLatency": 2, "initSucceeds": false, "fillRate": 0.25, "loadLatency": 3,
        "loadLatencyJitter": 0.5, "adLength": {"INTER": 4, "REWARDED": 20, "APP_OPEN": 6},
        "autoClose": false, "rewardOrder": "rewardTwice", "eventsOnMainThread": true,
        "waitForDelivery": false, "revenueRange": [0.01, 0.05], "unknownRevenueShare": 0.5,
        "loadScript": {"INTER": [204, -1009, -1000, -1001, 0], "MREC": [204]}
    })";
    MediationSettings s;
    std::string error;
    ASSERT_TRUE(loadMediationProfile(file, s, error)) << error;
    EXPECT_EQ(s.initLatency, 2.0);
    EXPECT_FALSE(s.initSucceeds);
    EXPECT_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.loadLatency, 3.0);
    EXPECT_EQ(s.loadLatencyJitter, 0.5);
    EXPECT_EQ(s.adLength(AdFormat::Interstitial), 4.0);
    EXPECT_EQ(s.adLength(AdFormat::Rewarded), 20.0);
    EXPECT_EQ(s.adLength(AdFormat::AppOpen), 6.0);
    EXPECT_FALSE(s.autoClose);
    EXPECT_EQ(s.rewardOrder, RewardOrder::RewardTwice);
    EXPECT_TRUE(s.eventsOnMainThread);
    EXPECT_FALSE(s.waitForDelivery);
    EXPECT_EQ(s.revenueMin, 0.01);
    EXPECT_EQ(s.revenueMax, 0.05);
    EXPECT_EQ(s.unknownRevenueShare, 0.5);
    EXPECT_EQ(s.script(AdFormat::Interstitial), (std::vector<int>{204, -1009, -1000, -1001, 0}));
    EXPECT_EQ(s.script(AdFormat::MRec), std::vector<int>{204});
    // A format the script does not mention keeps an empty list, and its loads go by the fill rate.
    EXPECT_TRUE(s.script(AdFormat::Rewarded).empty());
    std::filesystem::remove_all(dir);
}

TEST(MediationProfile, AProblemNamesItsKeyAndChangesNothing) {
    struct Case {
        std::string text, mentions;
    };
    // Keys are case-sensitive and ranges must run upwards. 4294967500 is 2^32 + 204: cut to 32
    // bits it would turn into the valid code 204, so the number has to be checked before it is
    // narrowed.
    const std::vector<Case> cases = {
        {R"({"fillrate": 0.5})", "'fillrate': unknown key"},
        {R"({"fillRate": 1.5})", "'fillRate'"},
        {R"({"fillRate": "high"})", "'fillRate'"},
        {R"({"loadLatency": -1})", "'loadLatency'"},
        {R"({"initSucceeds": 1})", "'initSucceeds'"},
        {R"({"adLength": {"INTER": 0}})", "'adLength.INTER'"},
        {R"({"adLength": {"BANNER": 3}})", "'adLength.BANNER'"},
        {R"({"rewardOrder": "sometimes"})", "'rewardOrder'"},
        {R"({"revenueRange": [0.5, 0.1]})", "'revenueRange'"},
        {R"({"loadScript": {"INTER": [500]}})", "'loadScript.INTER'"},
        {R"({"loadScript": {"INTER": [4294967500]}})", "'loadScript.INTER'"},
        {R"({"loadScript": {"NATIVE": [204]}})", "'loadScript.NATIVE'"},
        {R"([1, 2])", "JSON object"},
        {R"({"fillRate": 0.5,)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MediationSettings s;
        // Set by hand so that a parser that wrote some keys, or restored defaults, before failing
        // would be noticed.
        s.fillRate = 0.42;
        std::string error;
        EXPECT_FALSE(parseMediationProfile(c.text, "ads.json", s, error));
        EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(s.fillRate, 0.42);
    }
    MediationSettings s;
    std::string error;
    EXPECT_FALSE(loadMediationProfile("/nonexistent/ads.json", s, error));
    EXPECT_NE(error.find("/nonexistent/ads.json"), std::string::npos) << error;
}

TEST(SimulatedMediation, AdsOnScreenAreOverlaysAndARewardedAdClosedEarlyEarnsNothing) {
    MediationSettings s = steady();
    s.rewardedLength = 3.0;
    Rig rig(s);
    // The return type is spelled out because the two returns, an address and nullptr, would not
    // deduce to one type.
    auto overlay = [&](const std::string& kind) -> const ScreenOverlay* {
        for (const ScreenOverlay& o : rig.world.app().overlays().items())
            if (o.kind == kind && o.network == "MAX") return &o;
        return nullptr;
    };
    rig.initialise();
    rig.sim->createMRec("mrec-unit", AdViewPosition::BottomLeft);
    // Shown before its load has answered: the wish to be visible is kept, and the overlay is up
    // the frame after the ad arrives.
    rig.sim->showAdView("mrec-unit");
    ASSERT_TRUE(rig.runUntil("MREC loaded"));
    rig.frame();
    const ScreenOverlay* mrec = overlay("mrec");
    ASSERT_NE(mrec, nullptr);
    // Twice the 300 by 250 of the ad view, with the bottom left corner as the origin.
    EXPECT_EQ(mrec->size, Vec2(600.0f, 500.0f));
    EXPECT_EQ(mrec->anchor, Vec2(0.0f, 0.0f));
    rig.sim->hideAdView("mrec-unit");
    EXPECT_EQ(overlay("mrec"), nullptr);

    rig.sim->loadRewardedAd(kRewarded);
    ASSERT_TRUE(rig.runUntil("REWARDED loaded"));
    rig.sim->showRewardedAd(kRewarded);
    ASSERT_TRUE(rig.runUntil("REWARDED displayed"));
    rig.frame();
    const ScreenOverlay* ad = overlay("rewarded");
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->fullScreen);
    EXPECT_EQ(ad->label, "Test ad · rewarded");
    EXPECT_GT(ad->secondsLeft, 2.5f);
    EXPECT_EQ(ad->buttons, std::vector<std::string>{"Close"});
    rig.run(1.0);
    // Looks the overlay up again, since a second of frames has run since ad was fetched. The press
    // comes about one second into a three-second ad.
    rig.world.app().overlays().press(overlay("rewarded")->id, 0);  // the player taps Close
    ASSERT_TRUE(rig.runUntil("REWARDED hidden"));
    // Rewards can follow the hidden event, so a little more time runs before concluding that none
    // came.
    rig.run(0.5);
    EXPECT_FALSE(rig.heard("REWARDED reward"));
    EXPECT_EQ(overlay("rewarded"), nullptr);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// A long session: the client's histories keep the latest entries only.
TEST(SimulatedMediation, HistoriesOfALongSessionStayBounded) {
    Rig rig(steady());
    rig.sim->setSdkKey("key");
    rig.sim->initializeSdk();
    rig.run(0.5);
    // Half as many again as the limit, so the histories must drop entries. The numbered units make
    // every load a request of its own and show which ones were kept.
    const size_t loads = kHistoryLimit + kHistoryLimit / 2;
    for (size_t i = 0; i < loads; ++i) rig.sim->loadInterstitial(kInter + std::to_string(i));
    rig.frame();
    EXPECT_LE(rig.sim->calls().size(), kHistoryLimit);
    EXPECT_LE(rig.sim->loadRequests().size(), kHistoryLimit);
    EXPECT_EQ(rig.sim->calls().back(), "load INTER " + kInter + std::to_string(loads - 1));
    EXPECT_EQ(rig.sim->loadRequests().back().adUnitId, kInter + std::to_string(loads - 1));
}

TEST(SimulatedClientHistory, KeepsTheLatestInOrder) {
    std::vector<int> history;
    for (int i = 0; i < 100; ++i) appendToHistory(history, i, 10);
    // At most 10 rather than exactly 10, which leaves room for trimming several entries at once:
    // 90 to 99 passes and so does 95 to 99. The loop below rejects a gap or a wrong order.
    ASSERT_LE(history.size(), 10u);
    EXPECT_EQ(history.back(), 99);
    for (size_t i = 1; i < history.size(); ++i) EXPECT_EQ(history[i], history[i - 1] + 1);
}

}  // namespace
}  // namespace sky
