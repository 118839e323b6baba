// The MAX manager against the simulated mediation client: the memory decision, start-up,
// loads and shows with their conditions, the back-off of failed loads, removed ads,
// rewarded callbacks, the medium rectangle, full-screen refusals and focus, revenue, and
// the hand-off of the client's events to the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/analytics/analytics_client.h"
#include "clients/clients.h"
#include "clients/consent/simulated_consent.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/ads/ads_types.h"
#include "game/analytics/analytics_types.h"
#include "game/analytics/constant.h"
#include "game/gameplay/game_manager.h"
#include "support/ad_clients.h"
#include "support/frame_probe.h"
#include "support/test_world.h"

namespace sky {
namespace {

using M = AdsManagerWrapper;
// The waits below add a few of these frames to a simulated delay, because an answer that comes due
// between two frames is handled in the next one.
constexpr float kFrame = test::kAdFrame;

// Stands in for the analytics client and keeps what was logged, so a test can count events by name
// or inspect their parameters. One mutex guards the list, and readers work on a copy.
class RecordingAnalytics : public AnalyticsClient {
public:
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };
    // Answers before returning, so the dependency check takes no frames and adds nothing to the
    // timings measured below.
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        done(DependencyStatus::Available);
    }
    void setAnalyticsCollectionEnabled(bool) override {}
    // Goes through the other overload, so an event without parameters lands in the same list with
    // an empty parameter vector and is counted alike.
    void logEvent(const std::string& name) override { logEvent(name, {}); }
    void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
        std::lock_guard lock(mutex_);
        events_.push_back({name, parameters});
    }
    // Returns a copy made under the lock, so callers can loop over it without holding the mutex.
    // count() relies on this and must not take the lock itself, because std::mutex is not
    // recursive.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const Event& e : events()) n += e.name == name;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

using test::FrameProbe;

// Gives the three full-screen formats a length of 2 seconds. The tests lean on it: a run of 3
// seconds covers an ad, its close and the reload, and half a second after a show the ad is still
// up.
MediationSettings steady() {
    MediationSettings s = test::steadyMediation();
    s.interstitialLength = 2.0;
    s.rewardedLength = 2.0;
    s.appOpenLength = 2.0;
    return s;
}

// A base of its own so that it can come first in AdsRig's base list. Bases are built in the order
// they are listed, so the types are registered before the world is constructed.
struct Registered {
    Registered() {
        registerAnalyticsTypes();
        registerAdsTypes();
    }
};

// A test world with the simulated client installed and pumped before every frame, analytics
// that records, and every platform-log line kept with its frame and thread.
struct AdsRig : Registered, test::AdClientsWorld {
    struct Line {
        long long frame;
        bool onMainThread;
        std::string text;
    };

    // These three pointers do not own anything. The recorder belongs to clients(), and the manager
    // and the probe belong to the world. The manager stays null until create() is called.
    RecordingAnalytics* analytics = nullptr;
    M* manager = nullptr;
    FrameProbe* probe = nullptr;
    std::vector<Line> lines;

    // Sets up whatever a manager may read, but makes none, so a test can still change the network,
    // the store or the load script before calling create().
    explicit AdsRig(MediationSettings settings = steady(), int memory = 4096)
        : AdClientsWorld(std::nullopt, std::move(settings)) {
        auto recorder = std::make_unique<RecordingAnalytics>();
        // Taken before the move on the next line, which leaves the unique_ptr empty.
        analytics = recorder.get();
        clients().analytics = std::move(recorder);
        // A static that outlives the rig. It is set again here because the test of paid
        // impressions turns it off, and the tests after it would inherit that.
        Constant::firebaseInitialized = true;
        // The rig is built on the main thread, so its id is captured here. The sink compares it
        // with the thread that writes the line, which is how a line written from the client's
        // thread would show up.
        const std::thread::id main = std::this_thread::get_id();
        w->log().addSink([this, main](LogLevel, std::string_view text) {
            lines.push_back({w->time().frameCount, std::this_thread::get_id() == main, std::string(text)});
        });
        // Has to be set before create(), since the manager decides about ads and quality as soon
        // as it is added.
        w->app().systemMemorySize = memory;
        probe = &w->createObject("Probe").addComponent<FrameProbe>();
    }
    ~AdsRig() {
        removeClients();  // before the world it posts to
        // clients() is shared between rigs, so the recorder is dropped here and the next rig
        // starts with its own. The analytics pointer is dangling from this point.
        clients().analytics.reset();
    }

    // Adding the component already settles the ads status and the quality level, but the client is
    // started in the first frame after that. A test can therefore set public fields such as SdkKey
    // between create() and that frame.
    M& create(const std::string& name = "AdsManager") {
        manager = &w->createObject(name).addComponent<M>();
        return *manager;
    }
    // A manager, started and initialised, whose first loads have answered.
    M& ready() {
        create();
        // One quarter second is for the initialisation and one for the loads, which are asked for
        // only after it. The three frames cover the start itself and the hand-off of both answers.
        run(0.25 + 0.25 + 3 * kFrame);
        return *manager;
    }
    using AdClientsWorld::runUntil;
    // Declaring this overload would hide the inherited runUntil, hence the using line above it.
    // The limit of 30 seconds applies where a test names none, and false means that it ran out.
    bool runUntil(const std::function<bool()>& done) { return runUntil(done, 30.0); }
    int count(const std::string& text) const {
        int n = 0;
        for (const Line& l : lines) n += l.text == text;
        return n;
    }
    bool logged(const std::string& text) const { return count(text) > 0; }
    // The manager's own lines, from `from` on.
    std::vector<std::string> adLines(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].text.starts_with("GG >> ")) out.push_back(lines[i].text);
        return out;
    }
    // Matches the start of the recorded call, so the prefix has to be chosen with care: "show "
    // with its space finds full-screen shows but not the "showView" calls of a banner.
    std::vector<std::string> callsTo(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : max->calls())
            if (c.starts_with(prefix)) out.push_back(c);
        return out;
    }
    // Returns the times at which loads were requested, not answered. The gap between two entries
    // therefore holds the latency of the first load as well as any wait after it.
    std::vector<double> loadTimes(AdFormat format) const {
        std::vector<double> out;
        for (const auto& r : max->loadRequests())
            if (r.format == format) out.push_back(r.time);
        return out;
    }
    // Writes the key straight to the store and tells the manager nothing, so an effect on the next
    // call proves that the manager looks the value up itself.
    void removeAds(int value) { w->store().setInt("RemoveAds", value); }
};

// ---- creation and start-up ---------------------------------------------------------------

TEST(AdsManager, MemoryDecidesAdsAndTheQualityLevel) {
    // The memory sizes sit on both sides of each limit: 1024 still means no ads and 1025 means
    // ads, while 4096 keeps quality level 1 and 4097 moves to level 2.
    struct Case {
        int memory;
        AdType ads;
        int quality;
    };
    const std::vector<Case> cases = {
        {512, AdType::NOAds, 0}, {1024, AdType::NOAds, 0}, {1025, AdType::Ads, 1},
        {4096, AdType::Ads, 1},  {4097, AdType::Ads, 2},
    };
    const std::string lowMemory = "GG >> System Memory is less than or equal to 1024, Not Showing Ads";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        AdsRig rig(steady(), c.memory);
        rig.create();
        EXPECT_EQ(M::adsStatus, c.ads);
        EXPECT_EQ(rig.w->app().qualityLevel(), c.quality);
        EXPECT_EQ(rig.w->app().sleepTimeout, Application::kNeverSleep);
        EXPECT_EQ(rig.count(lowMemory), c.ads == AdType::NOAds ? 1 : 0);

        // A small device still initialises, and still loads and shows rewarded videos.
        rig.run(1.0);
        const bool ads = c.ads == AdType::Ads;
        EXPECT_EQ(rig.callsTo("load INTER").size(), ads ? 1u : 0u);
        EXPECT_EQ(rig.callsTo("load APP_OPEN").size(), ads ? 1u : 0u);
        // Expected once whatever the memory size, unlike the two loads above it.
        EXPECT_EQ(rig.callsTo("load REWARDED").size(), 1u);
        int granted = 0;
        rig.manager->ShowRewardedVideo([&] { ++granted; });
        rig.run(5.0);
        EXPECT_EQ(granted, 1);
        // Remembers how many lines exist so that adLines(mark) returns just those of the two shows
        // below. With 512 the list must stay empty, and with 4096 it must not.
        const size_t mark = rig.lines.size();
        rig.manager->ShowInterstitial();
        rig.manager->ShowAppOpenAdIfReady();
        EXPECT_EQ(rig.adLines(mark).empty(), !ads);
    }
}

// Follows one start from the first frame to the last loaded ad. The full list of lines is
// compared, so an extra request or a changed order fails as well as a missing one.
TEST(AdsManager, StartsTheClientWithItsSettingsAndLoadsEveryFullScreenFormat) {
    AdsRig rig;
    M& m = rig.create();
    // Set after create() and before the first frame. The recorded calls show that the key and the
    // test devices reach the client ahead of "initialize".
    m.SdkKey = "scene-key";
    m.TestDevices = {"device-a", "device-b"};
    rig.frame();
    EXPECT_EQ(rig.max->calls(), (std::vector<std::string>{"sdkKey scene-key", "testDevices 2", "initialize"}));
    EXPECT_EQ(rig.max->testDevices(), (std::vector<std::string>{"device-a", "device-b"}));
    // One frame only asks for the initialisation. The flag turns true when the client's answer has
    // been handled, so it cannot be used to tell that a start is under way.
    EXPECT_FALSE(m.isAppLovinInitiallized);
    rig.run(0.25 + 0.25 + 2 * kFrame);
    EXPECT_TRUE(m.isAppLovinInitiallized);
    EXPECT_EQ(rig.adLines(), (std::vector<std::string>{
                                 "GG >> AppLovin:AttemptingInit",
                                 "GG >> AppLovin:Initialized",
                                 "GG >> AppLovin:iad:LoadRequest",
                                 "GG >> AppLovin:rad:LoadRequest",
                                 "GG >> AppLovin:AppOpen:LoadRequest",
                                 "GG >> AppLovin:iad:Loaded",
                                 "GG >> AppLovin:rad:Loaded",
                                 "GG >> AppLovin:AppOpen:Loaded",
                             }));
    for (const char* event : {"AppLovin_Initializing", "AppLovin_Initialized", "AppLovin_iAd_Request",
                              "AppLovin_rAd_Request", "AppLovin_AppOpen_LoadRequest", "AppLovin_iAd_Loaded",
                              "AppLovin_rAd_Loaded", "AppLovin_AppOpen_Loaded"})
        EXPECT_EQ(rig.analytics->count(event), 1) << event;
    EXPECT_EQ(M::iAdStatus, AdLoadingStatus::Loaded);
    EXPECT_EQ(M::rAdStatus, AdLoadingStatus::Loaded);
    EXPECT_EQ(M::appOpenAdStatus, AdLoadingStatus::Loaded);
    EXPECT_TRUE(Constant::firstAppOpenShown);
    EXPECT_TRUE(m.IsInterstitialAdReady() && m.IsRewardedAdReady() && m.IsAppOpenAdReady());
}

TEST(AdsManager, WithoutANetworkAtStartItNeverInitialises) {
    AdsRig rig;
    // Must come before create(), because the network is looked at when the manager starts.
    rig.w->app().internetReachability = NetworkReachability::NotReachable;
    M& m = rig.create();
    rig.run(1.0);
    EXPECT_EQ(rig.adLines(), (std::vector<std::string>{"GG >> AppLovin:AttemptingInit", "GG >> AppLovin:NoInternet"}));
    EXPECT_EQ(rig.analytics->count("User_Without_Internet"), 1);
    EXPECT_EQ(rig.analytics->count("AppLovin_NotReadyNoInternet"), 1);
    // The network returns, but the start is not tried again. The calls below must then leave no
    // line and reach no client: the count stays at the two lines of the failed start, and calls()
    // stays empty.
    rig.w->app().internetReachability = NetworkReachability::ReachableViaCarrierDataNetwork;
    rig.run(10.0);
    m.ShowInterstitial();
    m.ShowRewardedVideo([] {});
    m.ShowAppOpenAdIfReady();
    m.ShowMediumBanner();
    m.HideMediumBanner();
    m.LoadInterstitial();
    rig.run(1.0);
    EXPECT_EQ(rig.adLines().size(), 2u);
    EXPECT_TRUE(rig.max->calls().empty());
}

TEST(AdsManager, ASecondManagerIsDestroyedBeforeItChangesAnything) {
    AdsRig rig;
    M& first = rig.ready();
    ASSERT_EQ(M::Instance.get(), &first);
    // If the second manager made its own memory decision, 512 would turn ads off and drop the
    // quality level to 0. Both are checked below to be as the first manager left them.
    rig.w->app().systemMemorySize = 512;
    M& second = rig.w->createObject("Second").addComponent<M>();
    EXPECT_EQ(M::Instance.get(), &first);
    EXPECT_EQ(M::adsStatus, AdType::Ads);
    EXPECT_EQ(rig.w->app().qualityLevel(), 1);
    // The second component can still be read here because its object goes away with the next
    // frame. After that frame the reference must not be used.
    EXPECT_FALSE(second.isAppLovinInitiallized);
    rig.frame();
    EXPECT_EQ(rig.w->find("Second"), nullptr);
    rig.run(1.0);
    EXPECT_EQ(M::Instance.get(), &first);
    EXPECT_EQ(rig.count("GG >> AppLovin:AttemptingInit"), 1);
    EXPECT_EQ(rig.count("GG >> System Memory is less than or equal to 1024, Not Showing Ads"), 0);
    EXPECT_EQ(rig.callsTo("initialize").size(), 1u);
}

TEST(AdsManager, SurvivesSceneLoads) {
    AdsRig rig;
    // A scene is loaded before the manager exists, so the manager is created in a scene that the
    // second load then replaces.
    ASSERT_TRUE(rig.w->scenes().loadScene("flight_test"));
    M& m = rig.ready();
    ASSERT_TRUE(rig.w->scenes().loadScene("flight_test"));
    rig.run(0.5);
    EXPECT_EQ(M::Instance.get(), &m);
    EXPECT_NE(rig.w->find("AdsManager"), nullptr);
    EXPECT_TRUE(m.isAppLovinInitiallized);
    int granted = 0;
    m.ShowRewardedVideo([&] { ++granted; });
    rig.run(5.0);
    EXPECT_EQ(granted, 1) << "its handlers still reach it";
}

// ---- back-off ----------------------------------------------------------------------------

TEST(AdsManager, FailedLoadsBackOffExponentiallyAndALoadResetsTheDelay) {
    // The two formats keep separate retry counters, so each case brings its own way to show an ad
    // and to read its counter.
    struct Case {
        AdFormat format;
        std::function<void(M&)> show;
        std::function<int32_t(M&)> counter;
    };
    const std::vector<Case> cases = {
        {AdFormat::Interstitial, [](M& m) { m.ShowInterstitial(); }, [](M& m) { return m.retryAttemptIAD; }},
        {AdFormat::Rewarded, [](M& m) { m.ShowRewardedVideo([] {}); }, [](M& m) { return m.retryAttempt; }},
    };
    const double latency = steady().loadLatency;
    for (const Case& c : cases) {
        SCOPED_TRACE(adFormatLabel(c.format));
        AdsRig rig;
        // A scripted 204 makes a load fail and 0 makes it succeed. Seven failures raise the wait
        // to its ceiling, the eighth load succeeds, and the ninth, asked for after the ad has been
        // shown, fails again.
        rig.max->scriptLoads(c.format, {204, 204, 204, 204, 204, 204, 204, 0, 204});
        M& m = rig.create();
        // Eight requests are the first one and seven retries. Their waits add up to
        // 2+4+8+16+32+64+64 = 190 seconds plus the latencies, so the usual limit of 30 seconds
        // would be too short.
        ASSERT_TRUE(rig.runUntil([&] { return rig.loadTimes(c.format).size() == 8; }, 300.0));
        rig.run(latency + kFrame);
        EXPECT_EQ(c.counter(m), 0) << "a load resets the count";
        std::vector<double> delays;
        const auto times = rig.loadTimes(c.format);
        // The wait starts when the failure arrives, one latency after its request, so the latency
        // is taken off. With a request at time t, the first retry is due at t + latency + 2.
        for (size_t i = 1; i < times.size(); ++i) delays.push_back(times[i] - times[i - 1] - latency);
        EXPECT_EQ(delays, (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));

        // Shown and closed, the next load fails once more: the wait starts again at 2 s.
        c.show(m);
        ASSERT_TRUE(rig.runUntil([&] { return rig.loadTimes(c.format).size() == 10; }, 30.0));
        const auto after = rig.loadTimes(c.format);
        // Entry 8 is the load asked for after the ad closed, and entry 9 is its retry. A count
        // that had not been reset would give 64 seconds here instead of 2.
        EXPECT_EQ(after[9] - after[8] - latency, 2.0);
        EXPECT_EQ(rig.count(c.format == AdFormat::Interstitial ? "GG >> AppLovin:iad:NoInventory"
                                                                : "GG >> AppLovin:rad:NoInventory"),
                  8);
    }
}

TEST(AdsManager, AFailedAppOpenLoadWaitsForTheNextShowRequest) {
    AdsRig rig;
    rig.max->scriptLoads(AdFormat::AppOpen, {204});
    M& m = rig.ready();
    EXPECT_EQ(M::appOpenAdStatus, AdLoadingStatus::NoInventory);
    // Longer than all the back-off waits of the other formats together, so a scheduled retry would
    // have been seen.
    rig.run(200.0);
    EXPECT_EQ(rig.loadTimes(AdFormat::AppOpen).size(), 1u);
    m.ShowAppOpenAdIfReady();
    EXPECT_TRUE(rig.logged("GG >> AppLovin:AppOpen:NotLoaded"));
    // No frame runs between the show and this check, so the new load was asked for within the show
    // call itself.
    EXPECT_EQ(rig.loadTimes(AdFormat::AppOpen).size(), 2u);
}

// ---- removed ads -------------------------------------------------------------------------

TEST(AdsManager, RemovedAdsStopEveryLoadAndShowButRewardedVideos) {
    struct Case {
        std::string name;
        std::function<void(M&)> call;
    };
    // The last case calls nothing. It relies on the interstitial whose load failed in ready(): its
    // retry falls due after 2 seconds, inside the 3 seconds run below, and has to notice the key
    // by itself.
    const std::vector<Case> cases = {
        {"ShowInterstitial", [](M& m) { m.ShowInterstitial(); }},
        {"ShowAppOpenAdIfReady", [](M& m) { m.ShowAppOpenAdIfReady(); }},
        {"ShowMediumBanner", [](M& m) { m.ShowMediumBanner(); }},
        {"ShowSmallBanner", [](M& m) { m.ShowSmallBanner(); }},
        {"LoadInterstitial", [](M& m) { m.LoadInterstitial(); }},
        {"LoadAppOpenAd", [](M& m) { m.LoadAppOpenAd(); }},
        {"LoadMediumBanner", [](M& m) { m.LoadMediumBanner(AdViewPosition::Centered); }},
        {"LoadSmallBanner", [](M& m) { m.LoadSmallBanner(BannerPosition::BottomCenter); }},
        {"the retry of a failed interstitial", [](M&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig;
        // Nothing held, so that a load would be asked for; one retry pending.
        rig.max->scriptLoads(AdFormat::Interstitial, {204});
        rig.max->scriptLoads(AdFormat::AppOpen, {204});
        M& m = rig.ready();
        // Written after ready(), so the start and its first loads ran with ads still allowed. The
        // counts on the next line leave those out of the comparison.
        rig.removeAds(1);
        const size_t lines = rig.lines.size(), calls = rig.max->calls().size();
        c.call(m);
        rig.run(3.0);
        EXPECT_EQ(rig.adLines(lines), std::vector<std::string>{});
        EXPECT_EQ(rig.max->calls().size(), calls);
    }

    // The other order: the key is there before the manager, so the loads at start-up are held back
    // too, while the rewarded video is still loaded, shown and paid.
    AdsRig rig;
    rig.removeAds(1);
    M& m = rig.ready();
    EXPECT_TRUE(rig.callsTo("load INTER").empty());
    EXPECT_TRUE(rig.callsTo("load APP_OPEN").empty());
    int granted = 0;
    m.ShowRewardedVideo([&] { ++granted; });
    rig.run(5.0);
    EXPECT_EQ(granted, 1);
}

TEST(AdsManager, TheRemoveAdsKeyIsReadAtEveryCall) {
    struct Case {
        std::string name;
        std::optional<int> value;
        bool shows;
    };
    // The order matters because one rig serves all the cases and nothing deletes the key: the case
    // without a value has to run first. The values -1 and 7 show that anything but 0 removes ads,
    // not just 1.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, true}, {"0", 0, true}, {"1", 1, false}, {"-1", -1, false}, {"7", 7, false},
    };
    AdsRig rig;
    M& m = rig.ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) rig.removeAds(*c.value);
        const size_t mark = rig.lines.size();
        m.ShowInterstitial();
        const auto seen = rig.adLines(mark);
        EXPECT_EQ(!seen.empty() && seen[0] == "GG >> AppLovin:iad:Showcall", c.shows);
        rig.run(3.0);  // closed and loaded again
    }
}

// ---- rewarded videos ---------------------------------------------------------------------

TEST(AdsManager, ARewardedVideoThatIsNotReadyNeverCallsItsCallback) {
    AdsRig rig;
    // Scripts a failure for the first load alone, so the one requested by the first show succeeds
    // and the second show has a video to play.
    rig.max->scriptLoads(AdFormat::Rewarded, {204});
    M& m = rig.ready();
    ASSERT_EQ(M::rAdStatus, AdLoadingStatus::NoInventory);
    int first = 0, second = 0;
    const size_t mark = rig.lines.size();
    m.ShowRewardedVideo([&] { ++first; });
    EXPECT_EQ(rig.adLines(mark), (std::vector<std::string>{"GG >> AppLovin:rad:Showcall", "GG >> AppLovin:rad:NotLoaded",
                                                           "GG >> AppLovin:rad:LoadRequest"}));
    EXPECT_EQ(rig.analytics->count("AppLovin_iad_NotLoaded"), 1);
    EXPECT_EQ(rig.loadTimes(AdFormat::Rewarded).size(), 2u);
    // The callback was not kept. The second show then has to grant its own callback and leave the
    // first at zero.
    EXPECT_FALSE(M::NotifyReward);
    rig.run(1.0);
    m.ShowRewardedVideo([&] { ++second; });
    rig.run(5.0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(AdsManager, EveryRewardCallsTheStoredCallback) {
    struct Case {
        RewardOrder order;
        int grants;
    };
    // HiddenFirst covers a reward that comes after the close and must still be paid. RewardTwice
    // expects two calls, so the callback has to stay stored after its first use.
    const std::vector<Case> cases = {
        {RewardOrder::RewardFirst, 1},
        {RewardOrder::HiddenFirst, 1},
        {RewardOrder::RewardMissing, 0},
        {RewardOrder::RewardTwice, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rewardOrderName(c.order));
        MediationSettings s = steady();
        s.rewardOrder = c.order;
        AdsRig rig(s);
        M& m = rig.ready();
        // This flag is static, so it is cleared to make sure that the show below is what sets it.
        AdmobAdsManager::_appopenShow = false;
        int granted = 0;
        m.ShowRewardedVideo([&] { ++granted; });
        EXPECT_TRUE(AdmobAdsManager::_appopenShow);
        EXPECT_TRUE(m.ForeGroundedAD);
        ASSERT_TRUE(rig.runUntil([&] { return rig.logged("GG >> AppLovin:rad:Closed"); }));
        // Where the close comes first, the reward is still on its way when the Closed line
        // appears. A little more time lets it arrive before the grants are counted.
        rig.run(0.1);
        EXPECT_EQ(granted, c.grants);
        EXPECT_EQ(rig.count("GG >> AppLovin:rad:GiveRewardToUser"), c.grants);
        EXPECT_TRUE(M::NotifyReward) << "kept after use";
        EXPECT_FALSE(AdmobAdsManager::_appopenShow);
        EXPECT_EQ(rig.loadTimes(AdFormat::Rewarded).size(), 2u) << "loaded again once hidden";
    }
}

// Checks the rewarded callback through the game's own use of it: a reward reported twice adds 500
// to the stored total twice, which gives 1000.
TEST(GameManagerCoins, PaysFiveHundredOncePerRewardReport) {
    struct Case {
        RewardOrder order;
        int coins;
    };
    for (const Case& c : {Case{RewardOrder::RewardFirst, 500}, Case{RewardOrder::RewardTwice, 1000},
                          Case{RewardOrder::RewardMissing, 0}}) {
        SCOPED_TRACE(rewardOrderName(c.order));
        MediationSettings s = steady();
        s.rewardOrder = c.order;
        AdsRig rig(s);
        rig.ready();
        auto& gm = rig.w->createObject("GameManager").addComponent<GameManager>();
        gm.Rewarded_Coins();
        ASSERT_TRUE(rig.runUntil([&] { return rig.logged("GG >> AppLovin:rad:Closed"); }));
        rig.run(0.1);
        EXPECT_EQ(rig.w->store().getInt("TotalEarning"), c.coins);
    }
    // Without a MAX manager nothing happens.
    test::TestWorld w;
    auto& gm = w->createObject("GameManager").addComponent<GameManager>();
    gm.Rewarded_Coins();
    w.run(1.0);
    EXPECT_EQ(w->store().getInt("TotalEarning"), 0);
}

// ---- the medium rectangle ----------------------------------------------------------------

TEST(AdsManager, TheMediumRectangleShownTwice) {
    // The lines and view calls are those of two shows in a row. Without a loaded rectangle both
    // shows log the failure and hide the view. With one, a single pair of lines remains, because a
    // show does nothing while the rectangle is displayed.
    struct Case {
        std::string name;
        bool loaded;
        std::vector<std::string> lines;
        std::vector<std::string> viewCalls;
    };
    const std::string id = GRS_AdIDs::kMaxMRecId;
    const std::vector<Case> cases = {
        {"none loaded",
         false,
         {"GG >> AppLovin:mediumBanner:Showcall", "GG >> AppLovin:mediumBanner:NotLoaded",
          "GG >> AppLovin:mediumBanner:Showcall", "GG >> AppLovin:mediumBanner:NotLoaded"},
         {"hideView " + id, "hideView " + id}},
        {"one loaded",
         true,
         {"GG >> AppLovin:mediumBanner:Showcall", "GG >> AppLovin:mediumBanner:WillDisplay"},
         {"hideView " + id, "showView " + id}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig;
        M& m = rig.ready();
        if (c.loaded) {
            m.InitializeMRecAds(AdViewPosition::Centered);
            // Being loaded is not being displayed: the wait ends when the rectangle is ready, and
            // the show below is still needed to make it visible.
            ASSERT_TRUE(rig.runUntil([&] { return m.IsMediumBannerReady(); }));
            EXPECT_EQ(M::mediumBannerStatus, AdLoadingStatus::Loaded);
        }
        const size_t mark = rig.lines.size();
        const size_t calls = rig.max->calls().size();
        m.ShowMediumBanner();
        m.ShowMediumBanner();
        EXPECT_EQ(rig.adLines(mark), c.lines);
        // A single copy is kept so that both iterators below belong to the same vector. Skipping
        // the first `calls` entries leaves what the two shows asked of the client.
        const auto all = rig.max->calls();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(calls), all.end()), c.viewCalls);
        EXPECT_EQ(m.isMBannerDisplayed, c.loaded);
        if (c.loaded) {
            EXPECT_TRUE(rig.max->adView(id)->visible);
        }
        m.HideMediumBanner();
        EXPECT_FALSE(m.isMBannerDisplayed);
        // Hiding a rectangle that is not displayed writes no line, so the case without a load
        // expects none.
        EXPECT_EQ(rig.count("GG >> AppLovin:mediumBanner:Hide"), c.loaded ? 1 : 0);
    }
}

TEST(AdsManager, TheSmallBannerIsCreatedAtItsPositionAsAFixedBanner) {
    AdsRig rig;
    M& m = rig.ready();
    // A position other than the bottom, so the check below would notice if the argument were
    // dropped in favour of BottomCenter.
    m.InitializeSmallBannerAds(BannerPosition::TopCenter);
    ASSERT_TRUE(rig.runUntil([&] { return m.IsSmallBannerReady(); }));
    const auto view = rig.max->adView(m.BannerID);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->format, AdFormat::Banner);
    EXPECT_EQ(view->position, BannerPosition::TopCenter);
    EXPECT_EQ(view->extras.at("adaptive_banner"), "false");
    m.ShowSmallBanner();
    EXPECT_TRUE(m.isSBannerDisplayed);
    EXPECT_TRUE(rig.max->adView(m.BannerID)->visible);
    m.HideSmallBannerEvent();
    EXPECT_FALSE(rig.max->adView(m.BannerID)->visible);
    EXPECT_TRUE(rig.logged("GG >> AppLovin:smallBanner:Hide"));
}

// ---- full-screen ads ---------------------------------------------------------------------

TEST(AdsManager, AShowWhileAnotherFullScreenAdIsUpFails) {
    struct Case {
        std::string name;
        std::function<void(M&, int&)> show;
        std::string failedLine;
        AdFormat format;
    };
    // The interstitial is the ad already on screen, so the cases are the other two formats. Each
    // must fail without losing its loaded ad.
    const std::vector<Case> cases = {
        {"a rewarded video", [](M& m, int& granted) { m.ShowRewardedVideo([&] { ++granted; }); },
         "GG >> AppLovin:rad:FailedToShow", AdFormat::Rewarded},
        {"an app-open ad", [](M& m, int&) { m.ShowAppOpenAdIfReady(); }, "GG >> AppLovin:AppOpen:FailedToShow",
         AdFormat::AppOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig;
        M& m = rig.ready();
        m.ShowInterstitial();
        // A quarter of the interstitial's 2 seconds, so it is up when the second show is asked
        // for.
        rig.run(0.5);
        ASSERT_TRUE(rig.max->fullScreenAdShowing());
        int granted = 0;
        c.show(m, granted);
        rig.run(0.5);
        // The game is suspended under the interstitial: it hears of the failure when it has gone.
        ASSERT_TRUE(rig.runUntil([&] { return rig.logged("GG >> AppLovin:iad:Closed"); }));
        EXPECT_TRUE(rig.logged(c.failedLine));
        EXPECT_EQ(granted, 0);
        // Still held: the failed show used nothing up, and no load was asked for.
        EXPECT_TRUE(rig.max->isAdReady(c.format, c.format == AdFormat::Rewarded ? m.RewardedID : m.AppOpenID));
        EXPECT_EQ(rig.loadTimes(c.format).size(), 1u);
        // The ad that was refused is shown now, with no load in between. Its Displayed line must
        // appear once, from this show and not from the refused one.
        c.show(m, granted);
        rig.run(5.0);
        EXPECT_EQ(rig.count(c.format == AdFormat::Rewarded ? "GG >> AppLovin:rad:Displayed"
                                                           : "GG >> AppLovin:AppOpen:Displayed"),
                  1);
    }
}

TEST(AdsManager, WhileTheConsentClientSaysConsentIsRequiredNoFullScreenAdIsShown) {
    struct Case {
        std::string name;
        std::function<void(M&, int&)> show;
        std::string waitLine;
        AdFormat format;
    };
    const std::vector<Case> cases = {
        {"an interstitial", [](M& m, int&) { m.ShowInterstitial(); }, "GG >> AppLovin:iad:WaitingForConsent",
         AdFormat::Interstitial},
        {"a rewarded video", [](M& m, int& granted) { m.ShowRewardedVideo([&] { ++granted; }); },
         "GG >> AppLovin:rad:WaitingForConsent", AdFormat::Rewarded},
        {"an app-open ad", [](M& m, int&) { m.ShowAppOpenAdIfReady(); }, "GG >> AppLovin:AppOpen:WaitingForConsent",
         AdFormat::AppOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig;
        // The ads are loaded before the consent client is installed, so a show that does not
        // happen can be put down to consent and not to a missing ad.
        M& m = rig.ready();
        const std::string unit = c.format == AdFormat::Interstitial ? m.InterID
                                 : c.format == AdFormat::Rewarded   ? m.RewardedID
                                                                    : m.AppOpenID;
        SimulatedConsent* consent = rig.installConsentInEEA();
        ASSERT_EQ(consent->consentStatus(), ConsentStatus::Required);
        ASSERT_TRUE(rig.max->isAdReady(c.format, unit));
        int granted = 0;
        c.show(m, granted);
        rig.run(3.0);
        EXPECT_TRUE(rig.logged(c.waitLine));
        EXPECT_TRUE(rig.callsTo("show ").empty()) << "nothing was handed to the client to show";
        EXPECT_TRUE(rig.max->isAdReady(c.format, unit)) << "the ad is kept for later";
        // Once the client no longer says so, the same request shows the ad.
        consent->reset();
        c.show(m, granted);
        // Stops as soon as any full-screen ad is up. The ad was kept loaded, so one second is
        // enough without a new load.
        EXPECT_TRUE(rig.runUntil([&] { return rig.max->fullScreenAdShowing(); }, 1.0));
        // The hook goes before the consent client does, and the client is then taken out of the
        // shared clients() so that the next case starts without one.
        rig.afterDeliveries = nullptr;
        clients().consent.reset();
    }
}

TEST(AdsManager, AFullScreenAdTakesTheFocusAndTheReturnSeesTheSuppressionFlag) {
    struct Case {
        std::string name;
        std::function<void(M&)> show;
        bool suppresses;
        std::string closed;
    };
    const std::vector<Case> cases = {
        {"interstitial", [](M& m) { m.ShowInterstitial(); }, true, "GG >> AppLovin:iad:Closed"},
        {"rewarded", [](M& m) { m.ShowRewardedVideo([] {}); }, true, "GG >> AppLovin:rad:Closed"},
        {"app-open", [](M& m) { m.ShowAppOpenAdIfReady(); }, false, "GG >> AppLovin:AppOpen:Closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsRig rig;
        // A snapshot taken at the moment the focus changes. Both the flag and the Closed line
        // change again soon after, so reading them at the end of the test would say nothing about
        // their order.
        struct Seen {
            bool focused, flag, closed;
        };
        std::vector<Seen> seen;
        rig.probe->focus = [&](bool f) { seen.push_back({f, AdmobAdsManager::_appopenShow, rig.logged(c.closed)}); };
        M& m = rig.ready();
        // Needed above all for the app-open case, which expects the flag to stay false and would
        // fail on a value left by an earlier show.
        AdmobAdsManager::_appopenShow = false;
        c.show(m);
        EXPECT_EQ(AdmobAdsManager::_appopenShow, c.suppresses);
        EXPECT_TRUE(m.ForeGroundedAD);
        ASSERT_TRUE(rig.runUntil([&] { return rig.logged(c.closed); }));
        rig.run(0.1);
        // Exactly two changes, the loss when the ad opens and the return when it goes. A third
        // would mean that something else had moved the focus, and the indexes below would no
        // longer fit.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FALSE(seen[0].focused);
        EXPECT_TRUE(seen[1].focused);
        // Back in front before the close is handled: the focus rule still sees the flag.
        EXPECT_EQ(seen[1].flag, c.suppresses);
        EXPECT_FALSE(seen[1].closed);
        EXPECT_FALSE(AdmobAdsManager::_appopenShow);
        EXPECT_TRUE(rig.w->app().isFocused());
    }
}

TEST(AdsManager, PaidImpressionsGoToAnalyticsOnceItIsReady) {
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "analytics ready" : "analytics not ready");
        MediationSettings s = steady();
        // With equal bounds the simulated revenue has a single possible value, which can then be
        // compared exactly.
        s.revenueMin = s.revenueMax = 0.0125;
        AdsRig rig(s);
        M& m = rig.ready();
        // Changed after ready(), so both cases start alike and the flag can affect just the events
        // of the show. The recorder itself works in both, which makes the missing impression the
        // manager's doing.
        Constant::firebaseInitialized = ready;
        m.ShowInterstitial();
        rig.run(3.0);
        std::vector<RecordingAnalytics::Event> impressions;
        for (const auto& e : rig.analytics->events())
            if (e.name == "ad_impression") impressions.push_back(e);
        if (!ready) {
            EXPECT_TRUE(impressions.empty());
            continue;
        }
        ASSERT_EQ(impressions.size(), 1u);
        const auto& p = impressions[0].parameters;
        // An ASSERT, because the indexes up to 5 below would read past the end of a shorter list.
        ASSERT_EQ(p.size(), 6u);
        const std::vector<std::string> names = {"ad_platform", "ad_source", "ad_unit_name",
                                                "ad_format",   "value",     "currency"};
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(p[i].name, names[i]);
        EXPECT_EQ(std::get<std::string>(p[0].value), "AppLovin");
        EXPECT_FALSE(std::get<std::string>(p[1].value).empty());
        EXPECT_EQ(std::get<std::string>(p[2].value), m.InterID);
        EXPECT_EQ(std::get<std::string>(p[3].value), "INTER");
        // std::get throws if the parameter holds another type, so this also checks that the
        // revenue is sent as a number and not as text.
        EXPECT_EQ(std::get<double>(p[4].value), 0.0125);
        EXPECT_EQ(std::get<std::string>(p[5].value), "USD");
    }
}

// ---- the hand-off ------------------------------------------------------------------------

// The manager's line for each event the client delivers (revenue writes none).
const std::vector<std::pair<std::string, std::string>>& handlerLines() {
    // Built on the first call and returned by reference. It serves two ends: the sink picks out
    // the handlers' lines with it, and lineFor() finds the line that a delivery should have
    // caused.
    static const std::vector<std::pair<std::string, std::string>> map = {
        {"SDK initialised", "GG >> AppLovin:Initialized"},
        {"INTER loaded", "GG >> AppLovin:iad:Loaded"},
        {"INTER load failed", "GG >> AppLovin:iad:NoInventory"},
        {"INTER displayed", "GG >> AppLovin:iad:Displayed"},
        {"INTER display failed", "GG >> AppLovin:iad:FailedToShow"},
        {"INTER hidden", "GG >> AppLovin:iad:Closed"},
        {"REWARDED loaded", "GG >> AppLovin:rad:Loaded"},
        {"REWARDED load failed", "GG >> AppLovin:rad:NoInventory"},
        {"REWARDED displayed", "GG >> AppLovin:rad:Displayed"},
        {"REWARDED display failed", "GG >> AppLovin:rad:FailedToShow"},
        {"REWARDED hidden", "GG >> AppLovin:rad:Closed"},
        {"REWARDED reward", "GG >> AppLovin:rad:GiveRewardToUser"},
        {"APP_OPEN loaded", "GG >> AppLovin:AppOpen:Loaded"},
        {"APP_OPEN load failed", "GG >> AppLovin:AppOpen:NoInventory"},
        {"APP_OPEN displayed", "GG >> AppLovin:AppOpen:Displayed"},
        {"APP_OPEN display failed", "GG >> AppLovin:AppOpen:FailedToShow"},
        {"APP_OPEN hidden", "GG >> AppLovin:AppOpen:Closed"},
    };
    return map;
}

// Takes the longest entry that starts the delivery's text, so an entry that extends another would
// win over it. An event that is not in the table gives an empty string, which matches no handled
// line and so fails the comparison.
std::string lineFor(const std::string& delivery) {
    std::string best;
    size_t bestLength = 0;
    for (const auto& [prefix, line] : handlerLines())
        if (delivery.starts_with(prefix) && prefix.size() > bestLength) {
            best = line;
            bestLength = prefix.size();
        }
    return best;
}

// Uneven delays, failed loads and a different length for each format, so that answers, retries and
// closes fall at irregular times between frames and under other ads.
MediationSettings jittered() {
    MediationSettings s = steady();
    s.loadLatency = 0.3;
    s.loadLatencyJitter = 1.7;
    s.fillRate = 0.6;
    s.interstitialLength = 1.3;
    s.rewardedLength = 2.9;
    s.appOpenLength = 0.7;
    return s;
}

// A minute of play: a full-screen ad asked for every few seconds.
void play(AdsRig& rig, int& granted) {
    M& m = rig.create();
    for (int i = 0; i < 20; ++i) {
        // The remainder picks both the gap and the format: 3.0 seconds before an interstitial,
        // 3.37 before a rewarded video and 3.74 before an app-open ad. Twenty rounds ask for 7, 7
        // and 6 of them.
        rig.run(3.0 + 0.37 * (i % 3));
        switch (i % 3) {
            case 0: m.ShowInterstitial(); break;
            case 1: m.ShowRewardedVideo([&] { ++granted; }); break;
            case 2: m.ShowAppOpenAdIfReady(); break;
        }
    }
    // The last request is for a rewarded video, which lasts 2.9 seconds in these settings, so it
    // can close and be handled before the rig is read.
    rig.run(5.0);
}

TEST(AdsManager, ClientEventsReachTheManagerOnTheMainThreadBeforeTheFramePassingThem) {
    // A complete game in a rig of its own, which writes its log into `order`. It is run twice, and
    // the two logs are compared at the end.
    auto run = [](std::vector<std::string>& order) {
        AdsRig rig(jittered());
        // The unscaled time of each frame the game ran (none runs while a full-screen ad is up).
        std::map<long long, double> frameTime{{0, 0.0}};
        rig.probe->update = [&] { frameTime[rig.w->time().frameCount] = rig.w->time().unscaledTime; };
        // Lines written by the manager's handlers, with the frame they were written in and
        // whether that frame's per-frame steps had begun.
        struct Handled {
            long long frame;
            bool afterUpdates;
            std::string text;
        };
        std::vector<Handled> handled;
        rig.w->log().addSink([&](LogLevel, std::string_view text) {
            for (const auto& entry : handlerLines())
                if (text == entry.second) {
                    const long long frame = rig.w->time().frameCount;
                    // The probe enters a frame's number when its update runs. If the number is
                    // already there, the line was written after the updates had begun, which is
                    // too late.
                    handled.push_back({frame, frameTime.count(frame) > 0, std::string(text)});
                    return;
                }
        });
        int granted = 0;
        play(rig, granted);
        EXPECT_GT(granted, 0);

        std::vector<SimulatedMediation::Delivery> deliveries;
        // Revenue events write no line, so they are left out to let entry i of one list match
        // entry i of the other.
        for (const auto& d : rig.max->deliveries())
            if (!d.event.ends_with("revenue")) deliveries.push_back(d);
        // Guards against an idle run, in which the loop below would pass with hardly anything to
        // compare.
        EXPECT_GT(deliveries.size(), 30u);
        EXPECT_EQ(handled.size(), deliveries.size());
        // The size check above does not stop the test, so the shorter list sets the bound and a
        // mismatch is reported without reading past an end.
        for (size_t i = 0; i < std::min(handled.size(), deliveries.size()); ++i) {
            const auto& d = deliveries[i];
            SCOPED_TRACE(d.event + " due at " + std::to_string(d.time));
            EXPECT_TRUE(d.onClientThread);
            EXPECT_EQ(handled[i].text, lineFor(d.event));
            EXPECT_FALSE(handled[i].afterUpdates) << "handled before the frame's per-frame steps";
            // In the first frame of the game that passes the due time: for an event due while
            // the game was suspended under an ad, the first frame after it.
            const auto at = frameTime.find(handled[i].frame);
            ASSERT_NE(at, frameTime.end());
            // std::prev below needs an entry before this one. A failed ASSERT leaves just this
            // lambda, not the test around it.
            ASSERT_NE(at, frameTime.begin());
            EXPECT_GE(at->second + 1e-9, d.time);
            // For an event due at 10.0, the handling frame must stand at 10.0 or later, and the
            // game frame before it earlier than 10.0 plus one frame. If an ad covered the due
            // time, that earlier frame lies before the ad. The 1e-9 absorbs rounding.
            EXPECT_LT(std::prev(at)->second, d.time + kFrame + 1e-9);
        }
        for (const auto& l : rig.lines) {
            EXPECT_TRUE(l.onMainThread) << l.text;
            order.push_back(std::to_string(l.frame) + " " + l.text);
        }
    };
    std::vector<std::string> first, second;
    run(first);
    run(second);
    // Each entry joins the frame number and the text, so the two games must agree on when a line
    // was written as well as on what it says, although the client works on another thread.
    EXPECT_EQ(first, second);
}

// The client free-running on its own thread while frames run, with every format in play:
// the manager must hand everything to the main thread (checked under ThreadSanitizer).
TEST(AdsThreads, ManyAdsWithTheClientOnItsOwnThread) {
    MediationSettings s = jittered();
    // Frames no longer wait for the client to deliver, so the order of events may differ from run
    // to run. The checks at the end therefore use minimum counts and final states, not exact logs.
    s.waitForDelivery = false;
    s.loadLatency = 0.05;
    s.loadLatencyJitter = 0.2;
    s.fillRate = 0.8;
    s.rewardOrder = RewardOrder::RewardTwice;
    // Makes the first load of the medium rectangle succeed whatever the fill rate does, since the
    // test ends by requiring a ready rectangle.
    s.script(AdFormat::MRec) = {0};
    AdsRig rig(s);
    // Frames paced a little, so that the client's thread runs alongside them rather than
    // after them; and every six frames (under a tenth of a second) they wait for it to catch
    // up, so that however a loaded machine schedules it, it never falls further behind.
    long long frames = 0;
    auto run = [&](double seconds) {
        // The small subtraction keeps rounding in the summed frame times from adding one more
        // frame at the end.
        const double end = rig.w->time().unscaledTime + seconds - 1e-9;
        while (rig.w->time().unscaledTime < end) {
            rig.frame();
            if (++frames % 6 == 0) rig.max->waitUntilDelivered();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    M& m = rig.create();
    int granted = 0;
    long long step = 0;
    // Acts on one update in sixteen and counts from the start, even before the client is
    // initialised. Update 16 gives 16/16 = 1, a rewarded video, and update 96 gives 6 % 6 = 0, an
    // interstitial. The full cycle takes 96 updates.
    rig.probe->update = [&] {
        if (++step % 16 != 0 || !m.isAppLovinInitiallized) return;
        switch ((step / 16) % 6) {
            case 0: m.ShowInterstitial(); break;
            case 1: m.ShowRewardedVideo([&] { ++granted; }); break;
            case 2: m.ShowAppOpenAdIfReady(); break;
            case 3: m.ShowMediumBanner(); break;
            case 4: m.HideMediumBanner(); break;
            case 5: m.LoadAppOpenAd(); break;
        }
    };
    run(1.0);
    m.InitializeMRecAds(AdViewPosition::Centered);
    m.InitializeSmallBannerAds(BannerPosition::BottomCenter);
    run(60.0);
    // No new ad may be asked for from here on, or the wait below might find one on screen again
    // and again.
    rig.probe->update = nullptr;
    // Waits for the ad in progress to close, for 200 steps of 0.1 seconds at most, so a stuck ad
    // ends in a failed check and not in an endless loop.
    for (int i = 0; i < 200 && rig.max->fullScreenAdShowing(); ++i) run(0.1);
    for (int i = 0; i < 3; ++i) {
        rig.max->waitUntilDelivered();
        // A frame of no length handles what the client has handed over without moving the time on,
        // so no further event falls due through it.
        rig.w->frame(0.0f);
    }
    EXPECT_TRUE(m.isAppLovinInitiallized);
    EXPECT_GT(rig.count("GG >> AppLovin:iad:Closed"), 0);
    EXPECT_GT(rig.count("GG >> AppLovin:AppOpen:Closed"), 0);
    // With RewardTwice a single finished video already gives two grants, so one would mean that a
    // report was lost.
    EXPECT_GT(granted, 1);
    EXPECT_TRUE(m.IsMediumBannerReady());
    EXPECT_TRUE(rig.w->app().isFocused());
    for (const auto& l : rig.lines) EXPECT_TRUE(l.onMainThread) << l.text;
    // At least one event must have come from the client's thread. Otherwise the check that all
    // lines were written on the main thread would prove nothing about the hand-off.
    bool offMain = false;
    for (const auto& d : rig.max->deliveries()) offMain = offMain || d.onClientThread;
    EXPECT_TRUE(offMain);
}

}  // namespace
}  // namespace sky
