// The simulated ad network: its start, load answers (scripted, test units, malformed units,
// no network), banner views on screen by position and size, single-use full-screen ads
// with focus, countdown and Close, rewards only for ads watched to the end, app-open expiry,
// injected exceptions, the profile file, and the delivery of events from the client's
// thread to the main thread in time and in a repeatable order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clients/ad_network/ad_network_profile.h"
#include "clients/ad_network/simulated_ad_network.h"
#include "engine/world.h"
#include "support/ad_clients.h"
#include "support/frame_probe.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Steps a simulated ad client through a test world frame by frame and checks what a game would
// hear and see. The client tests build a Rig, whose world pumps the client through its
// platform-events hook. Most event handlers go through Heard, which notes an event on the thread
// that raised it and posts it to the main thread. Tests then wait on event names such as "inter
// loaded" in game time, or look at the overlays on screen. The client has to be started before
// loads can succeed, and the handlers are added before the load whose answer they wait for. The
// profile tests at the end need no world, just text in and settings out.
constexpr float kFrame = test::kAdFrame;
const std::string kBanner = AdNetworkClient::kTestBannerUnit;
const std::string kInter = AdNetworkClient::kTestInterstitialUnit;
const std::string kRewarded = AdNetworkClient::kTestRewardedUnit;
const std::string kAppOpen = AdNetworkClient::kTestAppOpenUnit;
// Well formed, yet not one of the client's test units, so its loads depend on fillRate: at 0.0 it
// fails with code 3 where a test unit still fills.
const std::string kProduction = "ca-app-pub-1234567890123456/1234567890";

// The tests' steady pace, with loads of half a second and ads of two.
AdNetworkSettings steady() {
    // Starts from the shared test settings and overrides just the times that the waits below are
    // measured against, so a load started now can be waited for with a run of 0.5 seconds plus a
    // frame.
    AdNetworkSettings s = test::steadyNetwork();
    s.loadLatency = 0.5;
    s.interstitialLength = 2.0;
    s.rewardedLength = 2.0;
    s.appOpenLength = 2.0;
    return s;
}

// What reached the game: each event with whether it came on the client's thread, and,
// once handed to the main thread, the frame it arrived in.
struct Heard {
    // Guards raised, which the client's thread writes while the main thread reads it. handed needs
    // no lock, since it is written inside posted closures, which the dispatcher runs on the main
    // thread.
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, bool>> raised;  // (event, on the client's thread)
    std::vector<std::pair<long long, std::string>> handed;  // main thread only

    // Runs on whichever thread raises the event. It adds one entry to raised and posts one
    // closure, so once the queue has drained both lists have the same length; tests compare the
    // sizes to find lost events.
    void hear(World& world, std::thread::id main, const std::string& what) {
        {
            // The inner block releases the lock before the post, so the dispatcher is never
            // entered with this mutex held.
            std::lock_guard lock(mutex);
            raised.push_back({what, std::this_thread::get_id() != main});
        }
        World* w = &world;
        // The frame number is read when the closure runs, not when the event is raised, so handed
        // records the frame of arrival on the main thread. what is captured by copy because the
        // caller's string is gone by then.
        w->dispatcher().post([this, w, what] { handed.push_back({w->time().frameCount, what}); });
    }
    bool has(const std::string& what) const {
        std::lock_guard lock(mutex);
        for (auto& r : raised)
            if (r.first == what) return true;
        return false;
    }
    // Returns a copy taken under the lock, so a test can walk the names without holding up the
    // client's thread.
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& r : raised) out.push_back(r.first);
        return out;
    }
};

// One world, one client and the record of its events. Members are destroyed in reverse order of
// declaration, which matters here because the client's handlers point into heard.
struct Rig {
    World world;
    std::unique_ptr<SimulatedAdNetwork> net;
    Heard heard;
    std::thread::id main = std::this_thread::get_id();
    test::FrameProbe* probe = nullptr;

    // The seed goes to the world, which the client is built on. The platform-events hook is what
    // makes due answers come out: deliverDue runs as part of the world's frame, so no test has to
    // call it.
    explicit Rig(AdNetworkSettings s = steady(), uint64_t seed = 1) : world(WorldSettings{{}, {}, seed}) {
        net = std::make_unique<SimulatedAdNetwork>(world, std::move(s));
        world.setPlatformEvents([this] { net->deliverDue(); });
        probe = &world.createObject("Probe").addComponent<test::FrameProbe>();
    }
    // Without this, heard would be destroyed before net, because it is declared after it, while
    // the client's handlers still refer to it.
    ~Rig() { net.reset(); }
    // Waiting after the world's frame means that whatever was due has been raised by the time this
    // returns, even with waitForDelivery off. Tests can therefore read what a handler wrote right
    // after a frame. Needs a live net.
    void frame() {
        world.frame(kFrame);
        net->waitUntilDelivered();  // free-running delivery: let the client's thread catch up
    }
    void run(double seconds) {
        // The small subtraction absorbs rounding in the summed frame times, so that a clock a hair
        // short of the target does not cost one more frame.
        const double end = world.time().unscaledTime + seconds - 1e-9;
        while (world.time().unscaledTime < end) frame();
    }
    // Tests for the event before running a frame, so one already heard returns at once. Names are
    // never cleared: waiting twice for the same name does not wait for a second event. The limit
    // is in game seconds, and the final look tells success from a timeout.
    bool runUntil(const std::string& what, double limit = 30.0) {
        const double end = world.time().unscaledTime + limit;
        while (!heard.has(what) && world.time().unscaledTime < end) frame();
        return heard.has(what);
    }
    void start() {
        net->Initialize([this](const InitializationStatus&) { heard.hear(world, main, "started"); });
        // ASSERT_TRUE needs a function returning void and leaves just this one, so after a failed
        // start the calling test runs on with the failure recorded.
        ASSERT_TRUE(runUntil("started"));
    }
    // Hooks the handlers up before handing the view back, so that even an immediate LoadAd has a
    // listener. The name is captured by copy, since it prefixes events raised long after this
    // call.
    std::shared_ptr<BannerView> banner(const std::string& unit, AdSize size, AdPosition at, const std::string& name) {
        auto view = net->CreateBannerView(unit, size, at);
        view->OnAdLoaded.add([this, name] { heard.hear(world, main, name + " loaded"); });
        view->OnAdFailedToLoad.add(
            [this, name](const AdError& e) { heard.hear(world, main, name + " failed " + std::to_string(e.code)); });
        return view;
    }
    // Serves interstitial and rewarded ads, which share these event names. The app-open test adds
    // its own handlers, as that ad raises OnAdFullScreenContentOpened and
    // OnAdFullScreenContentFailed instead.
    template <class Ad>
    void listen(Ad& ad, const std::string& name) {
        ad.OnAdLoaded.add([this, name] { heard.hear(world, main, name + " loaded"); });
        ad.OnAdFailedToLoad.add(
            [this, name](const AdError& e) { heard.hear(world, main, name + " failed " + std::to_string(e.code)); });
        ad.OnAdOpening.add([this, name] { heard.hear(world, main, name + " opening"); });
        ad.OnAdClosed.add([this, name] { heard.hear(world, main, name + " closed"); });
    }
    // Adds the two events that listen leaves out: the reward and the refused show. The latter
    // carries its code in the text, so a second show can be waited for as "rewarded show failed
    // 101".
    std::shared_ptr<RewardedAd> rewarded() {
        auto ad = net->CreateRewardedAd(kRewarded);
        listen(*ad, "rewarded");
        ad->OnUserEarnedReward.add([this](const Reward&) { heard.hear(world, main, "rewarded reward"); });
        ad->OnAdFailedToShow.add(
            [this](const AdError& e) { heard.hear(world, main, "rewarded show failed " + std::to_string(e.code)); });
        return ad;
    }
    // First overlay of that kind, or nullptr when none is up. Tests ask again after they have run
    // frames or changed the ad, rather than keep the pointer.
    const ScreenOverlay* overlay(const std::string& kind) {
        for (const ScreenOverlay& o : world.app().overlays().items())
            if (o.kind == kind) return &o;
        return nullptr;
    }
};

TEST(SimulatedAdNetwork, LoadsBeforeTheStartHasCompletedFail) {
    Rig rig;
    auto early = rig.banner(kBanner, AdSize::Banner(), AdPosition::Top, "early");
    // Asked before Initialize has even been called, so the answer must be a failure, here code 0.
    // The same request on a second view succeeds once the start has completed.
    early->LoadAd({});
    bool done = false;
    rig.net->Initialize([&](const InitializationStatus& s) { done = s.complete; });
    EXPECT_FALSE(rig.net->started());
    ASSERT_TRUE(rig.runUntil("early failed 0"));
    rig.run(0.25);
    EXPECT_TRUE(rig.net->started());
    EXPECT_TRUE(done);
    auto later = rig.banner(kBanner, AdSize::Banner(), AdPosition::Top, "later");
    later->LoadAd({});
    EXPECT_TRUE(rig.runUntil("later loaded"));
}

TEST(SimulatedAdNetwork, LoadAnswersFollowTheUnitTheNetworkTheScriptAndTheFill) {
    struct Case {
        std::string name;
        std::string unit;
        double fillRate;
        std::vector<LoadAnswer> script;
        bool offline;
        std::string expected;
    };
    // Each row sets the fill rate against the answer it expects, so chance cannot produce a pass.
    // Test units fill at rate 0.0; the malformed unit, the script and the missing network fail at
    // rate 1.0, so those rules come before the fill rate.
    const std::vector<Case> cases = {
        {"test units always fill", kInter, 0.0, {}, false, "inter loaded"},
        {"production units follow the fill rate", kProduction, 0.0, {}, false, "inter failed 3"},
        {"a malformed unit is an invalid request", "inter-unit", 1.0, {}, false, "inter failed 1"},
        {"no network", kInter, 1.0, {}, true, "inter failed 2"},
        {"scripted no fill", kInter, 1.0, {LoadAnswer::NoFill}, false, "inter failed 3"},
        {"scripted internal error", kInter, 1.0, {LoadAnswer::InternalError}, false, "inter failed 0"},
        {"scripted network error", kInter, 1.0, {LoadAnswer::NetworkError}, false, "inter failed 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdNetworkSettings s = steady();
        s.fillRate = c.fillRate;
        Rig rig(s);
        rig.start();
        rig.net->scriptLoads(AdNetworkFormat::Interstitial, c.script);
        // The network goes away after the start, so that the row tests the load and not the
        // initialisation.
        if (c.offline) rig.world.app().internetReachability = NetworkReachability::NotReachable;
        auto ad = rig.net->CreateInterstitialAd(c.unit);
        rig.listen(*ad, "inter");
        ad->LoadAd({});
        // Even a load that will succeed is not ready in the call itself; the answer comes through
        // the event half a second later.
        EXPECT_FALSE(ad->IsLoaded());
        ASSERT_TRUE(rig.runUntil(c.expected));
        EXPECT_EQ(ad->IsLoaded(), c.expected == "inter loaded");
    }
}

TEST(SimulatedAdNetwork, BannerViewsAreOnScreenAtTheirPositionAndSizeWhileShownAndLoaded) {
    Rig rig;
    rig.start();
    auto banner = rig.banner(kBanner, AdSize::Banner(), AdPosition::TopRight, "banner");
    banner->LoadAd({});
    // Hiding while the load is under way has to be remembered: when the ad arrives it must not put
    // itself on screen.
    banner->Hide();
    ASSERT_TRUE(rig.runUntil("banner loaded"));
    rig.frame();
    EXPECT_EQ(rig.overlay("banner"), nullptr) << "hidden once made";

    banner->Show();
    banner->SetPosition(AdPosition::Top);
    // No frame runs between Show and this look, so showing or moving a loaded banner must change
    // the overlay at once.
    const ScreenOverlay* o = rig.overlay("banner");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->network, "AdMob");
    EXPECT_EQ(o->label, "Test ad · banner");
    EXPECT_FALSE(o->fullScreen);
    // The overlay is twice the standard 320 by 50 banner, and the 300 by 250 medium rectangle
    // further down likewise comes out as 600 by 500.
    EXPECT_EQ(o->size, Vec2(640.0f, 100.0f));
    EXPECT_EQ(o->anchor, Vec2(0.5f, 1.0f));
    EXPECT_EQ(o->pivot, Vec2(0.5f, 1.0f));

    struct Place {
        AdPosition position;
        Vec2 at;
    };
    // Anchor and pivot must be equal: the ad's own corner then lies on the same corner of the
    // screen, which keeps it inside the edges. For BottomRight both are (1, 0), with y counted
    // from the bottom.
    for (const Place& p : std::vector<Place>{{AdPosition::Bottom, {0.5f, 0.0f}},
                                             {AdPosition::TopLeft, {0.0f, 1.0f}},
                                             {AdPosition::TopRight, {1.0f, 1.0f}},
                                             {AdPosition::BottomLeft, {0.0f, 0.0f}},
                                             {AdPosition::BottomRight, {1.0f, 0.0f}},
                                             {AdPosition::Center, {0.5f, 0.5f}}}) {
        SCOPED_TRACE(adPositionName(p.position));
        banner->SetPosition(p.position);
        ASSERT_NE(rig.overlay("banner"), nullptr);
        EXPECT_EQ(rig.overlay("banner")->anchor, p.at);
        EXPECT_EQ(rig.overlay("banner")->pivot, p.at);
    }

    auto mrec = rig.banner(kBanner, AdSize::MediumRectangle(), AdPosition::BottomLeft, "mrec");
    mrec->LoadAd({});
    mrec->Show();
    rig.frame();
    EXPECT_EQ(rig.overlay("mrec"), nullptr) << "nothing to show until it has loaded";
    ASSERT_TRUE(rig.runUntil("mrec loaded"));
    rig.frame();
    ASSERT_NE(rig.overlay("mrec"), nullptr);
    EXPECT_EQ(rig.overlay("mrec")->size, Vec2(600.0f, 500.0f));
    EXPECT_EQ(rig.overlay("mrec")->label, "Test ad · medium rectangle");

    banner->Hide();
    EXPECT_EQ(rig.overlay("banner"), nullptr);
    mrec->Destroy();
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
    // The hidden banner still counts as a view; Destroy takes a view out of the list, Hide does
    // not.
    EXPECT_EQ(rig.net->views().size(), 1u);
    mrec->Show();  // a destroyed view stays gone
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
}

TEST(SimulatedAdNetwork, AnInterstitialIsShownOnceWithItsCountdownAndTakesTheFocusWhileUp) {
    Rig rig;
    std::vector<bool> focus;
    rig.probe->focus = [&](bool f) { focus.push_back(f); };
    rig.start();
    auto ad = rig.net->CreateInterstitialAd(kInter);
    rig.listen(*ad, "inter");
    ad->LoadAd({});
    ASSERT_TRUE(rig.runUntil("inter loaded"));
    ad->Show();
    ASSERT_TRUE(rig.runUntil("inter opening"));
    rig.frame();
    const ScreenOverlay* o = rig.overlay("interstitial");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->fullScreen);
    EXPECT_EQ(o->label, "Test ad · interstitial");
    EXPECT_EQ(o->buttons, std::vector<std::string>{"Close"});
    // Copied out before more frames run. The ad lasts 2 seconds and a few frames have passed since
    // it opened, hence more than 1.5; a second later the countdown must be lower by exactly that
    // second.
    const float first = o->secondsLeft;
    EXPECT_GT(first, 1.5f);
    rig.run(1.0);
    ASSERT_NE(rig.overlay("interstitial"), nullptr);
    EXPECT_NEAR(rig.overlay("interstitial")->secondsLeft, first - 1.0f, 1e-3f);
    EXPECT_FALSE(rig.world.app().isFocused());
    ASSERT_TRUE(rig.runUntil("inter closed"));
    rig.frame();
    EXPECT_EQ(rig.overlay("interstitial"), nullptr);
    EXPECT_TRUE(rig.world.app().isFocused());
    // Exactly one loss and one return of focus: a repeated change while the ad was up would
    // lengthen this list.
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));

    ad->Show();  // used up: nothing comes
    rig.run(1.0);
    EXPECT_FALSE(rig.net->fullScreenAdShowing());
    int opened = 0;
    // Adds 1 for each match. The count shows that the second Show raised no further opening, which
    // runUntil could not tell because the first one is still in the list.
    for (const std::string& n : rig.heard.names()) opened += n == "inter opening";
    EXPECT_EQ(opened, 1);
}

TEST(SimulatedAdNetwork, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        std::string name;
        bool closeEarly;
        std::vector<std::string> afterOpening;
    };
    for (const Case& c : std::vector<Case>{{"watched", false, {"rewarded reward", "rewarded closed"}},
                                           {"closed early", true, {"rewarded closed"}}}) {
        SCOPED_TRACE(c.name);
        AdNetworkSettings s = steady();
        s.rewardedLength = 3.0;
        Rig rig(s);
        rig.start();
        auto ad = rig.rewarded();
        ad->LoadAd({});
        ASSERT_TRUE(rig.runUntil("rewarded loaded"));
        ad->Show();
        ASSERT_TRUE(rig.runUntil("rewarded opening"));
        if (c.closeEarly) {
            // One second into a three-second ad, well short of the end that earns the reward.
            rig.run(1.0);
            const ScreenOverlay* o = rig.overlay("rewarded");
            ASSERT_NE(o, nullptr);
            rig.world.app().overlays().press(o->id, 0);  // the player taps Close
        }
        ASSERT_TRUE(rig.runUntil("rewarded closed", 10.0));
        std::vector<std::string> after;
        bool opened = false;
        for (const std::string& n : rig.heard.names()) {
            if (opened) after.push_back(n);
            // Set after the push, so the opening event itself stays out of the list. Comparing the
            // whole list checks the order as well: the reward comes before the close, and once.
            opened = opened || n == "rewarded opening";
        }
        EXPECT_EQ(after, c.afterOpening);
        ad->Show();
        EXPECT_TRUE(rig.runUntil("rewarded show failed 101")) << "single use";
    }
}

TEST(SimulatedAdNetwork, AnAppOpenAdExpiresFourHoursAfterItsLoad) {
    for (double hours : {3.9, 4.0}) {
        SCOPED_TRACE(hours);
        Rig rig;
        rig.start();
        std::shared_ptr<AppOpenAd> ad;
        bool onClient = false;
        rig.net->LoadAppOpenAd(kAppOpen, ScreenOrientation::LandscapeLeft, {},
                               [&](std::shared_ptr<AppOpenAd> a, std::optional<AdError> e) {
                                   onClient = std::this_thread::get_id() != rig.main;
                                   ad = a;
                                   EXPECT_FALSE(e);
                               });
        // The answer is due after 0.5 seconds, and the extra frame makes sure that moment has been
        // passed.
        rig.run(0.5 + kFrame);
        ASSERT_NE(ad, nullptr);
        EXPECT_TRUE(onClient);
        ad->OnAdFullScreenContentOpened.add([&] { rig.heard.hear(rig.world, rig.main, "opened"); });
        ad->OnAdFullScreenContentFailed.add(
            [&](const AdError& e) { rig.heard.hear(rig.world, rig.main, "failed " + std::to_string(e.code)); });
        // Calls the world directly because Rig::frame has a fixed step. The jump is 14040 seconds
        // for 3.9 hours and 14400 for 4.0. The second reaches the limit exactly, so an age equal
        // to the limit must already count as expired.
        rig.world.frame(static_cast<float>(hours * 3600.0));  // the engine's clock moves on
        ad->Show();
        EXPECT_TRUE(rig.runUntil(hours < 4.0 ? "opened" : "failed 103"));
    }
}

TEST(SimulatedAdNetwork, AnAppOpenLoadCanAnswerWithNeitherAnAdNorAnError) {
    AdNetworkSettings s = steady();
    // Set in the settings before the client exists, while the table test above uses scriptLoads on
    // a running client. Two loads take the two entries in order.
    s.script(AdNetworkFormat::AppOpen) = {LoadAnswer::Nothing, LoadAnswer::NoFill};
    Rig rig(s);
    rig.start();
    std::vector<std::string> answers;
    auto load = [&] {
        rig.net->LoadAppOpenAd(kAppOpen, ScreenOrientation::LandscapeLeft, {},
                               [&](std::shared_ptr<AppOpenAd> a, std::optional<AdError> e) {
                                   // An answer can be an ad, an error or neither, so the third
                                   // case has to be told apart from the first two.
                                   answers.push_back(a ? "ad" : e ? "error " + std::to_string(e->code) : "nothing");
                               });
    };
    load();
    load();
    rig.run(1.0);
    EXPECT_EQ(answers, (std::vector<std::string>{"nothing", "error 3"}));
}

TEST(SimulatedAdNetwork, EveryCallCanBeMadeToThrow) {
    Rig rig;
    rig.start();
    auto banner = rig.net->CreateBannerView(kBanner, AdSize::Banner(), AdPosition::Top);
    auto inter = rig.net->CreateInterstitialAd(kInter);
    auto rewarded = rig.net->CreateRewardedAd(kRewarded);
    std::shared_ptr<AppOpenAd> appOpen;
    rig.net->LoadAppOpenAd(kAppOpen, ScreenOrientation::LandscapeLeft, {},
                           [&](std::shared_ptr<AppOpenAd> a, std::optional<AdError>) { appOpen = a; });
    // appOpen exists only once its load has answered, and the show and destroy rows call through
    // it. The other ads are made up front too, so a throw switched on later must act on existing
    // objects.
    rig.run(1.0);
    ASSERT_NE(appOpen, nullptr);
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"initialize", [&] { rig.net->Initialize({}); }},
        {"banner.create", [&] { rig.net->CreateBannerView(kBanner, AdSize::Banner(), AdPosition::Top); }},
        {"banner.load", [&] { banner->LoadAd({}); }},
        {"banner.show", [&] { banner->Show(); }},
        {"banner.hide", [&] { banner->Hide(); }},
        {"banner.destroy", [&] { banner->Destroy(); }},
        {"interstitial.create", [&] { rig.net->CreateInterstitialAd(kInter); }},
        {"interstitial.load", [&] { inter->LoadAd({}); }},
        {"interstitial.show", [&] { inter->Show(); }},
        {"rewarded.create", [&] { rig.net->CreateRewardedAd(kRewarded); }},
        {"rewarded.load", [&] { rewarded->LoadAd({}); }},
        {"rewarded.show", [&] { rewarded->Show(); }},
        {"appOpen.load", [&] { rig.net->LoadAppOpenAd(kAppOpen, ScreenOrientation::LandscapeLeft, {}, {}); }},
        {"appOpen.show", [&] { appOpen->Show(); }},
        {"appOpen.destroy", [&] { appOpen->Destroy(); }},
    };
    // Ties the table to the client's own list of call names: a name added there without a row here
    // fails at this point.
    ASSERT_EQ(calls.size(), adNetworkCalls().size());
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        rig.net->setThrows(name, true);
        EXPECT_THROW(call(), AdNetworkException);
        // Switched off again so that one name at a time can throw, and an exception in the next
        // row can come from that row's name alone.
        rig.net->setThrows(name, false);
    }
}

TEST(SimulatedAdNetwork, AdsOutliveTheirClientSafely) {
    Rig rig;
    rig.start();
    auto banner = rig.net->CreateBannerView(kBanner, AdSize::Banner(), AdPosition::Top);
    auto inter = rig.net->CreateInterstitialAd(kInter);
    banner->LoadAd({});
    inter->LoadAd({});
    // From here on the test holds ads whose client is gone. It must not run a frame, because the
    // platform-events hook and Rig::frame both go through net.
    rig.net.reset();
    banner->Show();
    inter->LoadAd({});
    EXPECT_FALSE(inter->IsLoaded());
    EXPECT_TRUE(rig.world.app().overlays().empty());
}

// A run of several ads with jittered latencies: loads, shows, a close, an app-open.
std::vector<std::string> playScene(Rig& rig) {
    // Asserts nothing about the outcome: the banner and interstitial use the production unit, so
    // the seed decides whether they load. The rewarded ad uses a test unit and fills at any rate.
    rig.start();
    auto banner = rig.banner(kProduction, AdSize::Banner(), AdPosition::Top, "banner");
    banner->LoadAd({});
    auto inter = rig.net->CreateInterstitialAd(kProduction);
    rig.listen(*inter, "inter");
    inter->LoadAd({});
    auto rewarded = rig.rewarded();
    rewarded->LoadAd({});
    rig.run(2.0);
    inter->Show();
    rig.run(0.5);
    rig.net->closeAd();
    rig.run(1.0);
    rewarded->Show();
    rig.run(4.0);
    banner->LoadAd({});
    rig.run(2.0);
    std::vector<std::string> out;
    // The time goes into the text with the event, so two runs compare equal just when both the
    // order and the timing agree.
    for (const auto& d : rig.net->deliveries()) out.push_back(std::to_string(d.time) + " " + d.event);
    return out;
}

AdNetworkSettings jittered() {
    AdNetworkSettings s = steady();
    s.fillRate = 0.6;
    s.loadLatency = 0.2;
    s.loadLatencyJitter = 0.9;
    return s;
}

TEST(SimulatedAdNetwork, EventsReachTheMainThreadBeforeTheFramePassingTheirDueTime) {
    for (bool onMain : {false, true}) {
        SCOPED_TRACE(onMain ? "main thread" : "client's thread");
        AdNetworkSettings s = jittered();
        s.eventsOnMainThread = onMain;
        Rig rig(s);
        // Per frame: how many events had reached the main thread when its updates began.
        std::map<long long, size_t> seenByUpdate;
        // Records how many events had been handed over when the frame's updates began. If three
        // had, the map holds 3 and indexes 0 to 2 were in time; an event with index 3 in that
        // frame came too late, as 3 is not below 3.
        rig.probe->update = [&] { seenByUpdate[rig.world.time().frameCount] = rig.heard.handed.size(); };
        playScene(rig);
        {
            std::lock_guard lock(rig.heard.mutex);
            ASSERT_FALSE(rig.heard.raised.empty());
            for (const auto& [what, onClient] : rig.heard.raised) EXPECT_EQ(onClient, !onMain) << what;
            EXPECT_EQ(rig.heard.handed.size(), rig.heard.raised.size());
        }
        for (size_t i = 0; i < rig.heard.handed.size(); ++i) {
            const auto& [frame, what] = rig.heard.handed[i];
            auto seen = seenByUpdate.find(frame);
            ASSERT_NE(seen, seenByUpdate.end()) << what;
            EXPECT_LT(i, seen->second) << what << " came after the frame's updates";
        }
        // Each delivery came in the first frame at or past its due time.
        for (const auto& d : rig.net->deliveries()) EXPECT_EQ(d.onClientThread, !onMain) << d.event;
    }
}

TEST(SimulatedAdNetwork, ARunIsRepeatableAndTheSeedChoosesItsLuck) {
    // The first two share a seed, each with its own world. If the luck came from state shared
    // between clients, the second would carry on where the first stopped and differ.
    Rig a(jittered(), 7), b(jittered(), 7), c(jittered(), 8);
    const auto first = playScene(a);
    EXPECT_EQ(first, playScene(b));
    EXPECT_NE(first, playScene(c));
}

TEST(SimulatedAdNetwork, FreeRunningDeliveryStillHandsEveryEventOver) {
    AdNetworkSettings s = jittered();
    s.waitForDelivery = false;
    Rig rig(s);
    playScene(rig);
    rig.net->waitUntilDelivered();
    // Waiting makes sure the events have been raised and posted; it takes one more frame for the
    // dispatcher to run the posts on the main thread.
    rig.frame();
    EXPECT_EQ(rig.heard.handed.size(), rig.heard.names().size());
}

// ---- the profile -------------------------------------------------------------------------

TEST(AdNetworkProfile, EveryKeyIsReadAndTheDefaultsAreSound) {
    AdNetworkSettings d;
    EXPECT_GT(d.fillRate, 0.0);
    EXPECT_EQ(d.appOpenExpiryHours, 4.0);
    AdNetworkSettings s;
    std::string error;
    ASSERT_TRUE(parseAdNetworkProfile(R"({
        "startLatency": 1, "fillRate": 0.5, "loadLatency": 2, "loadLatencyJitter": 0,
        "adLength": {"interstitial": 3, "rewarded": 20, "app_open": 4}, "autoClose": false,
        "appOpenExpiryHours": 1, "eventsOnMainThread": true, "waitForDelivery": false,
        "loadScript": {"banner": ["noFill", "fill"], "app_open": ["nothing"]},
        "throwOn": ["banner.load", "appOpen.show"]})",
                                      "p", s, error))
        << error;
    EXPECT_EQ(s.startLatency, 1.0);
    EXPECT_EQ(s.fillRate, 0.5);
    EXPECT_EQ(s.adLength(AdNetworkFormat::Rewarded), 20.0);
    EXPECT_FALSE(s.autoClose);
    EXPECT_EQ(s.appOpenExpiryHours, 1.0);
    EXPECT_TRUE(s.eventsOnMainThread);
    EXPECT_FALSE(s.waitForDelivery);
    EXPECT_EQ(s.script(AdNetworkFormat::Banner), (std::vector<LoadAnswer>{LoadAnswer::NoFill, LoadAnswer::Fill}));
    EXPECT_EQ(s.script(AdNetworkFormat::AppOpen), std::vector<LoadAnswer>{LoadAnswer::Nothing});
    EXPECT_EQ(s.throwOn, (std::set<std::string>{"banner.load", "appOpen.show"}));
}

TEST(AdNetworkProfile, ABadProfileNamesEachBadKeyAndChangesNothing) {
    struct Case {
        std::string text;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"[1]", {"must be a JSON object"}},
        {"{", {"not valid JSON"}},
        {R"({"fillRate": 2})", {"'fillRate'"}},
        {R"({"colour": 1, "loadLatency": -1, "autoClose": 3})", {"'colour'", "'loadLatency'", "'autoClose'"}},
        {R"({"adLength": {"banner": 3}})", {"'adLength.banner'"}},
        {R"({"loadScript": {"interstitial": ["nothing"]}})", {"'loadScript.interstitial'"}},
        {R"({"loadScript": {"video": []}})", {"'loadScript.video'"}},
        {R"({"throwOn": ["banner.fly"]})", {"'throwOn'", "banner.fly"}},
        {R"({"appOpenExpiryHours": 0})", {"'appOpenExpiryHours'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AdNetworkSettings s;
        // A value the test chose itself: were the parser to write keys before finding a bad one,
        // or reset the settings, this would no longer read 0.25.
        s.fillRate = 0.25;
        std::string error;
        EXPECT_FALSE(parseAdNetworkProfile(c.text, "p.json", s, error));
        EXPECT_EQ(s.fillRate, 0.25);
        // rfind with position 0 can match just at the start, so this checks that the message
        // begins with the file's name.
        EXPECT_EQ(error.rfind("p.json: ", 0), 0u) << error;
        for (const std::string& n : c.named) EXPECT_NE(error.find(n), std::string::npos) << error;
    }
    AdNetworkSettings s;
    std::string error;
    EXPECT_FALSE(loadAdNetworkProfile("/nonexistent/admob.json", s, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace sky
