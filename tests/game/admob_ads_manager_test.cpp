// The AdMob manager against the simulated ad network: one manager for the process, test
// units, start-up with and without a network, the three banner views, the return-to-game
// rule, the interstitials, the rewarded video and its reward status, the app-open ad and its
// age, removed ads, every failure answer and injected exception, and the hand-off of the
// client's events to the main thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clients/clients.h"
#include "clients/consent/simulated_consent.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/ads/ads_types.h"
#include "game/ads/grs_ad_ids.h"
#include "game/analytics/analytics_types.h"
#include "support/ad_clients.h"
#include "support/test_world.h"

namespace sky {
namespace {

using A = AdmobAdsManager;
// The frame length shared with the test support, used to express short waits as a number of
// frames.
constexpr float kFrame = test::kAdFrame;

// All three full-screen formats last 2 s, long enough to look at the screen or close early while
// one is up.
AdNetworkSettings steady() {
    AdNetworkSettings s = test::steadyNetwork();
    s.interstitialLength = 2.0;
    s.rewardedLength = 2.0;
    s.appOpenLength = 2.0;
    return s;
}

// MAX beside the network, for the return-to-game rule's app-open ad.
MediationSettings quickMediation() {
    MediationSettings m = test::steadyMediation();
    m.appOpenLength = 2.0;
    return m;
}

// A base class so that it can come first: bases are built in the order they are listed, so the
// types are registered before AdmobRig's world exists.
struct Registered {
    Registered() {
        registerAnalyticsTypes();
        registerAdsTypes();
    }
};

// A test world (no scene of build index 0 active) with the simulated ad network pumped
// before every frame, and every log line kept with its thread.
struct AdmobRig : Registered, test::AdClientsWorld {
    struct Line {
        // Whether the line was written on the thread that built the rig, which is the one that
        // runs the frames.
        bool onMainThread;
        bool error;
        std::string text;
    };
    // Null until create() has run. The world's object owns the component, so this pointer does not
    // keep it alive.
    A* manager = nullptr;
    std::vector<Line> lines;

    // Without withMax the world gets no mediation client at all, which is different from one that
    // has no ads.
    explicit AdmobRig(AdNetworkSettings settings = steady(), bool withMax = false)
        : AdClientsWorld(std::move(settings), withMax ? std::optional(quickMediation()) : std::nullopt) {
        // Taken here and copied into the sink. Asked for inside the sink, it would be the id of
        // whichever thread is logging, and every line would look like the main thread's.
        const std::thread::id main = std::this_thread::get_id();
        w->log().addSink([this, main](LogLevel level, std::string_view text) {
            lines.push_back({std::this_thread::get_id() == main, level == LogLevel::Error, std::string(text)});
        });
    }
    // Removes the clients while the rig's own members still exist; the log sink writes into lines,
    // which is destroyed before the base class.
    ~AdmobRig() { removeClients(); }
    // The callback may be left out: an empty std::function is tested before use. No frame runs
    // here, so the client's answers are still to come when this returns.
    A& create(const std::function<void(A&)>& settings = {}) {
        GameObject& o = w->createObject("AdmobAds");
        // Settings are made before the creation hook runs, as a scene file would.
        o.setActive(false);
        manager = &o.addComponent<A>();
        if (settings) settings(*manager);
        o.setActive(true);
        return *manager;
    }
    // A manager, started, whose start and first banner loads have answered.
    A& ready(const std::function<void(A&)>& settings = {}) {
        create(settings);
        // The waits follow each other, 0.25 s for the start to answer and 0.25 s for the banner
        // loads it sets off, with four frames to deliver the answers. A test with slower loads
        // calls create() and waits for itself.
        run(0.25 + 0.25 + 4 * kFrame);
        return *manager;
    }
    using AdClientsWorld::runUntil;
    bool runUntil(const std::function<bool()>& done) { return runUntil(done, 20.0); }
    // Looks through the whole log, so a line written earlier ends the wait at once. To wait for a
    // second occurrence, compare count() or use mark() and since().
    bool runUntilLogged(const std::string& text, double limit = 20.0) {
        return runUntil([&] { return logged(text); }, limit);
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const Line& l : lines) n += l.text == text;
        return n;
    }
    bool logged(const std::string& text) const { return count(text) > 0; }
    // A position in the log to hand to since(), which returns what was written from there on.
    // Together they let a test check the exact lines of one call.
    size_t mark() const { return lines.size(); }
    std::vector<std::string> since(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
        return out;
    }
    // Matches the beginning of the recorded call. The bare name counts it for every unit, and the
    // name followed by a unit narrows it to that one.
    int calls(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : admob->calls()) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    // Finds the first overlay of the kind whichever network it belongs to. The pointer refers to
    // an entry of the list, so look it up again after running frames.
    const ScreenOverlay* overlay(const std::string& kind) {
        for (const ScreenOverlay& o : w->app().overlays().items())
            if (o.kind == kind) return &o;
        return nullptr;
    }
    // Changes only what the app reports; nothing reacts until the manager next checks it.
    void offline() { w->app().internetReachability = NetworkReachability::NotReachable; }
    void online() { w->app().internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork; }
};

// ---- creation and start-up ---------------------------------------------------------------

TEST(AdmobManager, OneManagerLivesForTheProcess) {
    AdmobRig rig;
    A& first = rig.ready();
    GameObject& second = rig.w->createObject("SecondAds");
    // The object is active, so the second manager meets the first one as soon as it is added. A
    // few frames later its object is gone and this reference must not be used; the cast at the end
    // only quiets the unused-variable warning.
    A& other = second.addComponent<A>();
    rig.run(0.1);
    EXPECT_EQ(A::ins.get(), &first);
    EXPECT_EQ(rig.w->find("SecondAds"), nullptr) << "the second manager destroyed its own object";
    // The second manager must give way before it starts the client, otherwise there would be two
    // calls.
    EXPECT_EQ(rig.calls("initialize"), 1);
    (void)other;
}

TEST(AdmobManager, TestAdsReplaceEveryUnitButTheRewardedOne) {
    for (bool test : {false, true}) {
        SCOPED_TRACE(test);
        AdmobRig rig;
        // A component attached to no object: no creation hook runs on it, so it still holds the
        // production units to compare with.
        A defaults;
        A& m = rig.create([&](A& a) { a.UseTestAds = test; });
        // Expects the test unit or the production one depending on the pass, and in both passes a
        // unit the client accepts as well formed.
        auto expect = [&](const std::string& value, const std::string& production, const char* testUnit) {
            EXPECT_EQ(value, test ? testUnit : production);
            EXPECT_TRUE(AdNetworkClient::isWellFormedUnit(value)) << value;
        };
        expect(m.admob_BannerID, defaults.admob_BannerID, AdNetworkClient::kTestBannerUnit);
        expect(m.admob_BannerID2, defaults.admob_BannerID2, AdNetworkClient::kTestBannerUnit);
        expect(m.admob_MRecID, defaults.admob_MRecID, AdNetworkClient::kTestBannerUnit);
        expect(m.admob_InterID, defaults.admob_InterID, AdNetworkClient::kTestInterstitialUnit);
        expect(m.admob_StaticInterID, defaults.admob_StaticInterID, AdNetworkClient::kTestInterstitialUnit);
        expect(m.admob_appopen, defaults.admob_appopen, AdNetworkClient::kTestAppOpenUnit);
        // Compared with the production unit in both passes, because test ads leave the rewarded
        // unit alone.
        EXPECT_EQ(m.admob_rewardID, defaults.admob_rewardID);
        EXPECT_EQ(m.admob_AppID, defaults.admob_AppID);
    }
}

TEST(AdmobManager, StartsTheClientAndRequestsTheThreeBanners) {
    AdmobRig rig;
    A& m = rig.ready();
    EXPECT_TRUE(m.isAdsInitialized);
    EXPECT_TRUE(m.isInternetAvailable);
    // These flags are static and belong to the class, so they are read through the type and not
    // through the manager.
    EXPECT_TRUE(A::isSmallBannerLoaded && A::isSmallBannerLoaded4 && A::isMediumBannerLoaded);
    EXPECT_TRUE(rig.logged("GG >> Admob:smallBanner:Loaded"));
    EXPECT_TRUE(rig.logged("GG >> Admob:smallBanner4:Loaded"));
    EXPECT_TRUE(rig.logged("GG >> Admob:MediumBanner:Loaded"));
    // Loading creates a view for each banner but puts none on screen; only a show call may do
    // that.
    for (const auto& v : rig.admob->views()) EXPECT_FALSE(v.visible) << v.adUnitId << ": hidden until shown";
    EXPECT_TRUE(rig.w->app().overlays().empty());
}

TEST(AdmobManager, WithoutANetworkAtStartTheFirstShowThatReachesTheCheckStartsIt) {
    AdmobRig rig;
    rig.offline();
    A& m = rig.create();
    rig.run(1.0);
    EXPECT_FALSE(m.isAdsInitialized);
    EXPECT_EQ(rig.calls("initialize"), 0);

    m.ShowSmallBanner4(AdPosition::Top);  // refuses without starting anything
    // Still offline, so this call stops at the network check and never reaches the start.
    m.ShowSmallAdaptiveBanner(AdPosition::Top);  // refused at the network check
    EXPECT_EQ(rig.calls("initialize"), 0);
    rig.online();
    m.ShowSmallBanner4(AdPosition::Top);
    EXPECT_EQ(rig.calls("initialize"), 0) << "the second banner's show does not start the client";
    const size_t from = rig.mark();
    // Now online, so the call passes the network check, finds the client not started and starts
    // it. The manager counts as initialised straight away, but no banner has loaded yet, so the
    // same call ends in the branch that shows nothing.
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    EXPECT_EQ(rig.calls("initialize"), 1);
    EXPECT_TRUE(m.isAdsInitialized);
    const auto said = rig.since(from);
    // Guards the access to the first line below.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[0], "check init");
    EXPECT_NE(std::find(said.begin(), said.end(), "show banner else"), said.end());
    EXPECT_EQ(rig.overlay("banner"), nullptr) << "that call still refuses";
    // Leaves time for the start and the banner loads to answer, so the next show finds a loaded
    // banner.
    rig.run(1.0);
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    EXPECT_NE(rig.overlay("banner"), nullptr);
}

TEST(AdmobManager, AHideRequestStartsTheClientEvenWithoutANetwork) {
    AdmobRig rig;
    rig.offline();
    A& m = rig.create();
    rig.run(0.5);
    // Hiding does not look at the network before it starts the client, while the banner loads do.
    // That is why one initialisation but no banner view is recorded.
    m.hideMediumBanner();
    EXPECT_TRUE(m.isAdsInitialized);
    EXPECT_EQ(rig.calls("initialize"), 1);
    EXPECT_EQ(rig.calls("banner.create"), 0) << "its banner loads still wait for a network";
}

// ---- banners -----------------------------------------------------------------------------

TEST(AdmobManager, TheSmallBannerShowsAtTheAskedPositionAndStaysUntilHidden) {
    AdmobRig rig;
    A& m = rig.ready();
    const size_t from = rig.mark();
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    // Compares the complete list, so a line for an additional request or a failure would be
    // noticed.
    EXPECT_EQ(rig.since(from), (std::vector<std::string>{"check init", "show banner if"}));
    const ScreenOverlay* o = rig.overlay("banner");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->network, "AdMob");
    EXPECT_EQ(o->anchor, Vec2(0.5f, 1.0f));
    EXPECT_EQ(o->size, Vec2(640.0f, 100.0f));
    rig.run(1.0);
    EXPECT_NE(rig.overlay("banner"), nullptr);
    m.HideSmallBanner();
    EXPECT_EQ(rig.overlay("banner"), nullptr);
    m.ShowSmallAdaptiveBanner(AdPosition::Bottom);
    ASSERT_NE(rig.overlay("banner"), nullptr) << "shown again without a new request";
    EXPECT_EQ(rig.overlay("banner")->anchor, Vec2(0.5f, 0.0f));
    // The count covers the whole test. It stays at the two views made at start-up, so neither the
    // hide nor the second show created another.
    EXPECT_EQ(rig.calls("banner.create " + m.admob_BannerID), 2) << "the small banner and the second one";
}

TEST(AdmobManager, AShowWhileTheBannerIsStillLoadingRequestsANewOne) {
    AdNetworkSettings s = steady();
    // Loads now take 2 s, so at 0.5 s the requests are out and still unanswered.
    s.loadLatency = 2.0;
    AdmobRig rig(s);
    A& m = rig.create();
    rig.run(0.5);  // started, the requests out
    // Holds the number of banner.destroy calls so far, so that the check below sees only the one
    // made by the show.
    const int views = rig.calls("banner.destroy");
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    EXPECT_TRUE(rig.logged("show banner else"));
    EXPECT_EQ(rig.calls("banner.destroy"), views + 1) << "the loading view is destroyed";
    EXPECT_EQ(rig.overlay("banner"), nullptr);
    // Longer than the 2 s a load takes: the replacement has loaded by now and must still be
    // hidden.
    rig.run(3.0);
    EXPECT_EQ(rig.overlay("banner"), nullptr) << "a banner that loads later waits for the next show";
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    EXPECT_NE(rig.overlay("banner"), nullptr);
}

TEST(AdmobManager, WithoutSmallBannersOnlyTheMediumRectangleShows) {
    AdmobRig rig;
    // Static, and set before ready() because the manager decides during its start which banners to
    // request.
    GRS_AdIDs::IfUseSmallBanner = false;
    A& m = rig.ready();
    EXPECT_EQ(rig.calls("banner.create " + m.admob_BannerID2), 0) << "the second banner is never requested";
    EXPECT_TRUE(A::isSmallBannerLoaded) << "the small banner is still requested at start";
    // Both shows must refuse although the small banner has loaded, so it is the setting and not a
    // missing ad that stops them.
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    m.ShowSmallBanner4(AdPosition::Top);
    EXPECT_EQ(rig.overlay("banner"), nullptr);
    m.ShowMediumBanner(AdPosition::BottomLeft);
    EXPECT_NE(rig.overlay("mrec"), nullptr);
}

TEST(AdmobManager, TheMediumRectangleShowsAtTheBottomLeftAndHides) {
    AdmobRig rig;
    A& m = rig.ready();
    m.ShowMediumBanner(AdPosition::BottomLeft);
    const ScreenOverlay* o = rig.overlay("mrec");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->anchor, Vec2(0.0f, 0.0f));
    // With anchor and pivot both at (0, 0), the lower left corner of the ad sits on the lower left
    // corner of the screen.
    EXPECT_EQ(o->pivot, Vec2(0.0f, 0.0f));
    EXPECT_EQ(o->size, Vec2(600.0f, 500.0f));
    EXPECT_EQ(o->label, "Test ad · medium rectangle");
    m.hideMediumBanner();
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
}

TEST(AdmobManager, RemovedAdsStopEveryLoadShowAndHide) {
    AdmobRig rig;
    A& m = rig.ready();
    m.ShowSmallAdaptiveBanner(AdPosition::Top);
    ASSERT_NE(rig.overlay("banner"), nullptr);
    // Written after the manager has started and a banner is up, so this also shows that the
    // manager reads the key at each call and not just once at the start.
    rig.w->store().setInt("RemoveAds", 1);
    // Every call below has to return before it reaches the client. The total therefore stays the
    // same, even after another second in which a delayed request could go out.
    const auto before = rig.admob->calls().size();
    // Hiding is refused like the rest, which is why the banner is still there at the end.
    m.HideSmallBanner();
    m.ShowMediumBanner(AdPosition::BottomLeft);
    m.LoadInterstitial();
    m.ShowInterstitial();
    m.LoadIntertitialStatic();
    m.LoadRewardedVideo();
    m.ShowRewardedVideo();
    m.LoadAppOpenAd();
    m.ShowAppOpenAd();
    rig.run(1.0);
    EXPECT_EQ(rig.admob->calls().size(), before);
    EXPECT_NE(rig.overlay("banner"), nullptr) << "a banner on screen when ads were removed stays";
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
}

// ---- the return to the game --------------------------------------------------------------

TEST(AdmobManager, TheFirstReturnOnlyClearsTheFlagTheNextAsksMaxForAnAppOpenAd) {
    AdmobRig rig(steady(), true);
    rig.w->createObject("Max").addComponent<AdsManagerWrapper>();
    rig.ready();
    rig.run(1.0);  // MAX initialised, its app-open ad loaded
    // Focus is lost and regained with a frame after each, so the manager meets them as two events.
    auto returnToGame = [&] {
        rig.w->app().setFocus(false);
        rig.frame();
        rig.w->app().setFocus(true);
        rig.frame();
    };
    // The flag is raised after start-up, so the first return uses it up without an ad. Only the
    // second one, finding it lowered, asks MAX.
    ASSERT_TRUE(A::_appopenShow);
    returnToGame();
    EXPECT_FALSE(A::_appopenShow);
    EXPECT_FALSE(rig.logged("GG >> AppLovin:AppOpen:Showcall"));
    returnToGame();
    EXPECT_TRUE(rig.logged("GG >> AppLovin:AppOpen:Showcall"));
    EXPECT_TRUE(rig.logged("GG >> AppLovin:AppOpen:WillDisplay"));
    ASSERT_TRUE(rig.runUntilLogged("GG >> AppLovin:AppOpen:Closed"));
    // Not ready now: the next return asks MAX to load one.
    const size_t from = rig.mark();
    returnToGame();
    rig.frame();
    const auto said = rig.since(from);
    EXPECT_EQ(std::count(said.begin(), said.end(), "GG >> AppLovin:AppOpen:Showcall"), 0);
}

TEST(AdmobManager, ReturningWhileTheFirstSceneIsActiveDoesNothing) {
    AdmobRig rig(steady(), true);
    ASSERT_TRUE(rig.w->scenes().loadScene(0));
    rig.frame();
    ASSERT_EQ(rig.w->scenes().activeBuildIndex(), 0);
    // Short of the seven seconds after which the first scene asks for an app-open ad itself, which
    // would write the very line this test expects not to see.
    rig.run(1.0);
    // Lowered by hand, because a raised flag would also stop the ad. This leaves the active scene
    // as the reason nothing is asked.
    A::_appopenShow = false;
    rig.w->app().setFocus(false);
    rig.frame();
    rig.w->app().setFocus(true);
    rig.frame();
    EXPECT_FALSE(A::_appopenShow);
    EXPECT_FALSE(rig.logged("GG >> AppLovin:AppOpen:Showcall"));
}

TEST(AdmobManager, ReturningWithoutAMaxManagerDoesNothing) {
    AdmobRig rig;
    rig.ready();
    // With the flag lowered the return gets as far as looking for a MAX manager, and this world
    // has none.
    A::_appopenShow = false;
    rig.w->app().setFocus(false);
    rig.frame();
    rig.w->app().setFocus(true);
    rig.frame();
    EXPECT_FALSE(A::_appopenShow);
}

// ---- interstitials -----------------------------------------------------------------------

TEST(AdmobManager, AnInterstitialShowsOnceLoadedAndTheCloseRequestsTheNext) {
    AdmobRig rig;
    A& m = rig.ready();
    m.LoadInterstitial();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iad:Loaded"));
    const size_t from = rig.mark();
    m.LoadInterstitial();
    // With an ad already held, the second load writes this line and nothing else, so no second
    // request goes out.
    EXPECT_EQ(rig.since(from), std::vector<std::string>{"return inter"});
    // Lowered first, so that finding it raised after the show proves the show did it. While
    // raised, it keeps the return from the interstitial from asking for an app-open ad.
    A::_appopenShow = false;
    m.ShowInterstitial();
    EXPECT_TRUE(A::_appopenShow);
    // The game is suspended while the ad is up: it hears of the display once the ad has gone.
    ASSERT_TRUE(rig.runUntil([&] { return rig.overlay("interstitial") != nullptr; }));
    EXPECT_EQ(rig.overlay("interstitial")->network, "AdMob");
    EXPECT_FALSE(rig.w->app().isFocused()) << "the game loses focus behind it";
    EXPECT_FALSE(rig.logged("GG >> Admob:iad:Displayed"));
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iad:Closed"));
    EXPECT_TRUE(rig.logged("GG >> Admob:iad:Displayed"));
    EXPECT_FALSE(A::_appopenShow);
    // One request from the first load and one from the close. The load refused in between wrote no
    // request line.
    EXPECT_EQ(rig.count("GG >> Admob:iad:LoadRequest"), 2) << "the close asks for the next one";
    EXPECT_TRUE(rig.w->app().isFocused());
}

TEST(AdmobManager, WhileTheConsentClientSaysConsentIsRequiredNoFullScreenAdIsShown) {
    struct Case {
        std::string name;
        std::function<void(A&)> load, show;
        std::string loadedLine, waitLine, kind;
    };
    // Each row gives the load and the show of one format, the start of its loaded line, its
    // waiting line and its overlay kind. The loaded line is matched by its beginning because the
    // app-open one ends with the ad unit.
    const std::vector<Case> cases = {
        {"an interstitial", [](A& m) { m.LoadInterstitial(); }, [](A& m) { m.ShowInterstitial(); },
         "GG >> Admob:iad:Loaded", "GG >> Admob:iad:WaitingForConsent", "interstitial"},
        {"the static interstitial", [](A& m) { m.LoadIntertitialStatic(); }, [](A& m) { m.ShowIntertitialStatic(); },
         "GG >> Admob:iadstatic:Loaded", "GG >> Admob:iad:WaitingForConsent", "interstitial"},
        {"a rewarded video", [](A& m) { m.LoadRewardedVideo(); }, [](A& m) { m.ShowRewardedVideo(); },
         "GG >> Admob:rad:Loaded", "GG >> Admob:rad:WaitingForConsent", "rewarded"},
        {"an app-open ad", [](A& m) { m.LoadAppOpenAd(); }, [](A& m) { m.ShowAppOpenAd(); },
         "App open ad loaded with response : Simulated AdMob, unit ", "GG >> Admob:aoad:WaitingForConsent",
         "app_open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdmobRig rig;
        A& m = rig.ready();
        c.load(m);
        ASSERT_TRUE(rig.runUntil([&] {
            for (const auto& l : rig.lines)
                if (l.text.starts_with(c.loadedLine)) return true;
            return false;
        }));
        // Installed only after the ad has loaded, so it is the show that consent holds back and
        // not the load.
        SimulatedConsent* consent = rig.installConsentInEEA();
        ASSERT_EQ(consent->consentStatus(), ConsentStatus::Required);
        c.show(m);
        rig.run(1.0);
        EXPECT_TRUE(rig.logged(c.waitLine));
        EXPECT_EQ(rig.overlay(c.kind), nullptr);
        // The client's log writes appOpen where the overlay kind is app_open; the other kinds use
        // the same word in both.
        EXPECT_EQ(rig.calls(c.kind == "app_open" ? "appOpen.show" : c.kind + ".show"), 0);
        // Once the client no longer says so, the same request shows the ad.
        consent->reset();
        // Asks again without a new load: the refused show must have left the loaded ad in place.
        c.show(m);
        EXPECT_TRUE(rig.runUntil([&] { return rig.overlay(c.kind) != nullptr; }, 1.0));
        // The callback is dropped before the consent client is, so it cannot run against one that
        // is already gone. The client is then cleared so that the next case starts without it.
        rig.afterDeliveries = nullptr;
        clients().consent.reset();
    }
}

TEST(AdmobManager, TheStaticInterstitialLeavesTheFlagAlone) {
    AdmobRig rig;
    A& m = rig.ready();
    // The line is written before the manager looks for an ad, so it appears even though there is
    // nothing to show.
    m.ShowIntertitialStatic();
    EXPECT_TRUE(rig.logged("play interstitialTrue"));
    EXPECT_FALSE(rig.admob->fullScreenAdShowing()) << "nothing held: nothing shown";
    m.LoadIntertitialStatic();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iadstatic:Loaded_H_Ecpm"));
    // Starts lowered and must stay lowered, where ShowInterstitial() would raise it.
    A::_appopenShow = false;
    m.ShowIntertitialStatic();
    EXPECT_FALSE(A::_appopenShow);
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iadstatic:Closed"));
    EXPECT_EQ(rig.count("GG >> Admob:iadstatic:LoadRequest"), 1) << "its close requests nothing";
}

TEST(AdmobManager, CloseAdClosesTheAdMobFullScreenAdFromItsOverlay) {
    AdNetworkSettings s = steady();
    // The ad then stays up past its 2 s length until it is closed by hand.
    s.autoClose = false;
    AdmobRig rig(s);
    A& m = rig.ready();
    m.LoadInterstitial();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iad:Loaded"));
    m.ShowInterstitial();
    ASSERT_TRUE(rig.runUntil([&] { return rig.overlay("interstitial") != nullptr; }));
    rig.run(5.0);
    EXPECT_NE(rig.overlay("interstitial"), nullptr) << "stays until closed";
    // Looked up again after the frames above instead of reusing an earlier pointer.
    const ScreenOverlay* o = rig.overlay("interstitial");
    // Pressing element 0 of a full-screen ad's overlay closes it.
    rig.w->app().overlays().press(o->id, 0);
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iad:Closed", 1.0));
    EXPECT_EQ(rig.overlay("interstitial"), nullptr);
}

// ---- rewarded video ----------------------------------------------------------------------

TEST(AdmobManager, TwoRewardedLoadsInARowMakeOneRequest) {
    AdmobRig rig;
    A& m = rig.ready();
    m.LoadRewardedVideo();
    m.LoadRewardedVideo();
    // Raised by the first load and lowered by its answer. While it is raised, a further load
    // returns without a request.
    EXPECT_TRUE(m.isRewardedLoading);
    EXPECT_EQ(rig.calls("rewarded.load"), 1);
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Loaded"));
    EXPECT_FALSE(m.isRewardedLoading);
}

TEST(AdmobManager, ARewardedShowWithNothingLoadedRequestsOneAndShowsALoadedInterstitialInstead) {
    // The rewarded request goes out in both passes. The flag and a full-screen ad appear only in
    // the second, because they come from the interstitial shown in its place.
    for (bool interstitialLoaded : {false, true}) {
        SCOPED_TRACE(interstitialLoaded);
        AdmobRig rig;
        A& m = rig.ready();
        if (interstitialLoaded) {
            m.LoadInterstitial();
            ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:iad:Loaded"));
        }
        A::_appopenShow = false;
        m.ShowRewardedVideo();
        EXPECT_EQ(rig.calls("rewarded.load"), 1);
        EXPECT_EQ(A::_appopenShow, interstitialLoaded);
        rig.run(0.1);
        EXPECT_EQ(rig.admob->fullScreenAdShowing(), interstitialLoaded);
    }
}

TEST(AdmobManager, TheRewardedVideoReportsItsRewardOnlyWhenWatchedAndLoadsTheNext) {
    struct Case {
        bool closeEarly;
        int rewards;
    };
    // Watched to the end the video gives one reward; closed after 0.5 s of its 2 s it gives none.
    // Both ways lower the flag and request the next video.
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.closeEarly);
        AdmobRig rig;
        A& m = rig.ready();
        m.LoadRewardedVideo();
        ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Loaded"));
        m.ShowRewardedVideo();
        EXPECT_TRUE(A::_appopenShow);
        ASSERT_TRUE(rig.runUntil([&] { return rig.overlay("rewarded") != nullptr; }));
        if (c.closeEarly) {
            rig.run(0.5);
            const ScreenOverlay* o = rig.overlay("rewarded");
            // The ad must still be up after 0.5 s, since its overlay is needed for the press.
            ASSERT_NE(o, nullptr);
            rig.w->app().overlays().press(o->id, 0);
        }
        ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Closed"));
        EXPECT_EQ(rig.count("GG >> Admob:rad:RewardGiven"), c.rewards);
        EXPECT_FALSE(A::_appopenShow);
        EXPECT_EQ(rig.calls("rewarded.load"), 2) << "the close asks for the next one";
    }
}

TEST(AdmobManager, TheRewardStatusIsKeptUnderRewardType) {
    AdmobRig rig;
    // Read before anything is stored, so this checks the default for a missing key.
    EXPECT_EQ(A::GetRewardStatus(), 0) << "absent reads 0";
    A::SetRewardStatus(RewardType::Reward500Coins);
    EXPECT_EQ(A::GetRewardStatus(), 5);
    // Reads the store directly, with -1 as the default, so a missing key could not pass for a
    // stored value. The enum's number is what is kept, so renumbering RewardType would change the
    // meaning of saved values.
    EXPECT_EQ(rig.w->store().getInt("RewardType", -1), 5);
    A::SetRewardStatus(RewardType::chestReward);
    EXPECT_EQ(A::GetRewardStatus(), 13);
}

// ---- the app-open ad ---------------------------------------------------------------------

TEST(AdmobManager, AnAppOpenAdLoadsOnceShowsAndItsCloseRequestsTheNext) {
    AdmobRig rig;
    A& m = rig.ready();
    m.LoadAppOpenAd();
    EXPECT_EQ(m.aoAdStatus, AdLoadingStatus::Loading);
    // Marked after the first load, so the comparison covers only the second one, which must return
    // with its single line and no request.
    const size_t from = rig.mark();
    m.LoadAppOpenAd();
    EXPECT_EQ(rig.since(from), std::vector<std::string>{"Returning from loading app open ad"});
    EXPECT_EQ(rig.calls("appOpen.load"), 1);
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:Loaded_"));
    EXPECT_EQ(m.aoAdStatus, AdLoadingStatus::Loaded);
    EXPECT_TRUE(m.appopenLoaded);
    EXPECT_NE(m.appOpenAd, nullptr);
    EXPECT_TRUE(rig.logged("App open ad loaded with response : Simulated AdMob, unit " + m.admob_appopen));
    m.ShowAppOpenAd();
    // The game is suspended while the ad is up: it hears of the opening once it has gone.
    ASSERT_TRUE(rig.runUntil([&] { return rig.overlay("app_open") != nullptr; }));
    EXPECT_FALSE(rig.logged("App open ad full screen content opened."));
    ASSERT_TRUE(rig.runUntilLogged("App open ad full screen content opened."));
    // The flag follows the delivered event and not the overlay: it is raised when the opening is
    // reported, after the ad has left the screen, and lowered by the close that follows.
    EXPECT_TRUE(m.isShowingAppOpenAd);
    EXPECT_TRUE(rig.logged("App open ad recorded an impression."));
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:Closed_"));
    EXPECT_FALSE(m.isShowingAppOpenAd);
    EXPECT_FALSE(m.appopenLoaded);
    EXPECT_EQ(rig.calls("appOpen.load"), 2) << "the close requests the next one at once";
}

TEST(AdmobManager, AnAppOpenAdOlderThanFourHoursIsReplacedButStillShownIfAskedFirst) {
    // One pass asks for a show and the other for a load, because the two treat an old ad
    // differently: the load checks its age, the show does not.
    for (bool showFirst : {false, true}) {
        SCOPED_TRACE(showFirst);
        AdmobRig rig;
        A& m = rig.ready();
        m.LoadAppOpenAd();
        ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:Loaded_"));
        // A single frame of 4 * 3600 = 14400 s moves the clock past the limit without running
        // hours of ordinary frames.
        rig.w->frame(4 * 3600.0f);  // four hours on the engine's clock
        rig.frame();
        if (showFirst) {
            // The manager passes the old ad on to the network, which refuses it. The failure is
            // logged as an error and a new ad is requested, the second load of this pass.
            m.ShowAppOpenAd();
            EXPECT_TRUE(rig.logged("GG >> Admob:aoad:ShowCall_H_Ecpm"));
            // The network no longer shows an ad that old.
            ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:FailedToShow"));
            bool errorLine = false;
            for (const auto& l : rig.lines)
                errorLine = errorLine || (l.error && l.text.rfind("App open ad failed to open full screen content with error : ", 0) == 0);
            EXPECT_TRUE(errorLine);
            EXPECT_EQ(rig.calls("appOpen.load"), 2) << "a failure to show requests the next";
        } else {
            // The load finds the held ad too old, destroys it and requests another. A fresh ad
            // would have ended the call without a request.
            m.LoadAppOpenAd();
            EXPECT_TRUE(rig.logged("Destroying app open ad."));
            EXPECT_EQ(rig.calls("appOpen.destroy"), 1);
            EXPECT_EQ(rig.calls("appOpen.load"), 2);
        }
    }
}

TEST(AdmobManager, TheAppOpenShowNeedsALoadedAdAndNoneOnScreen) {
    AdmobRig rig;
    A& m = rig.ready();
    // Nothing is loaded yet, so the call must end before it writes its show line.
    m.ShowAppOpenAd();
    EXPECT_FALSE(rig.logged("GG >> Admob:aoad:ShowCall_H_Ecpm"));
    m.LoadAppOpenAd();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:Loaded_"));
    m.ShowAppOpenAd();
    ASSERT_TRUE(rig.runUntil([&] { return m.isShowingAppOpenAd; }));
    // Asked again while the manager counts the ad as showing. The line count stays at 1, so this
    // call was refused before it reached the ad.
    m.ShowAppOpenAd();
    EXPECT_EQ(rig.count("GG >> Admob:aoad:ShowCall_H_Ecpm"), 1);
}

// ---- failures ----------------------------------------------------------------------------

TEST(AdmobManager, EveryFailureAnswerWritesItsLineAndTheGameGoesOn) {
    struct Case {
        std::string name;
        AdNetworkFormat format;
        LoadAnswer answer;
        // Empty for the formats that the manager requests by itself at start-up; ready() has then
        // already made the request.
        std::function<void(A&)> ask;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"small banner", AdNetworkFormat::Banner, LoadAnswer::NoFill, {},
         "GG >> Admob:smallBanner:NoInventory :: Code 3: No fill."},
        {"medium rectangle", AdNetworkFormat::MRec, LoadAnswer::NetworkError, {},
         "GG >> Admob:MediumBanner:NoInventory :: Code 2: Network error."},
        {"interstitial", AdNetworkFormat::Interstitial, LoadAnswer::InternalError, [](A& m) { m.LoadInterstitial(); },
         "GG >> Admob:iad:NoInventory :: Code 0: Internal error: the ad network has not started."},
        {"static interstitial", AdNetworkFormat::Interstitial, LoadAnswer::InvalidRequest,
         [](A& m) { m.LoadIntertitialStatic(); }, "GG >> Admob:iadstatic:NoInventory :: Code 1: Invalid ad unit ID."},
        {"rewarded", AdNetworkFormat::Rewarded, LoadAnswer::NoFill, [](A& m) { m.LoadRewardedVideo(); },
         "GG >> Admob:rad:isLoading:False"},
        {"app-open", AdNetworkFormat::AppOpen, LoadAnswer::NoFill, [](A& m) { m.LoadAppOpenAd(); },
         "GG >> Admob: AppOpenAd:NoInventory "},
        {"app-open with nothing", AdNetworkFormat::AppOpen, LoadAnswer::Nothing, [](A& m) { m.LoadAppOpenAd(); },
         "GG >> Admob: AppOpen is null Error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdNetworkSettings s = steady();
        // One scripted answer, used by the first request of the format. For banners that is the
        // small banner's, so the first row expects the small banner's line.
        s.script(c.format) = {c.answer};
        AdmobRig rig(s);
        A& m = rig.ready();
        if (c.ask) c.ask(m);
        ASSERT_TRUE(rig.runUntilLogged(c.line, 2.0));
        // Two more seconds would show a retry as a second copy of the line or as another answer.
        rig.run(2.0);
        EXPECT_EQ(rig.count(c.line), 1) << "not retried";
        if (c.format == AdNetworkFormat::AppOpen) {
            // An answer of no fill marks the format as having no inventory. An answer with neither
            // an ad nor an error returns it to not loaded, and only that one writes the error line
            // checked below.
            EXPECT_EQ(m.aoAdStatus, c.answer == LoadAnswer::Nothing ? AdLoadingStatus::NotLoaded
                                                                   : AdLoadingStatus::NoInventory);
            bool errorLine = false;
            for (const auto& l : rig.lines)
                errorLine = errorLine || (l.error && l.text == "Unexpected error: App open ad load event fired with  "
                                                               "null ad and null error.");
            EXPECT_EQ(errorLine, c.answer == LoadAnswer::Nothing);
        }
        if (c.format == AdNetworkFormat::Rewarded) {
            // A failed load must lower the flag too, or every later rewarded load would be turned
            // away as a duplicate.
            EXPECT_FALSE(m.isRewardedLoading);
        }
    }
}

TEST(AdmobManager, ARewardedVideoThatFailsToShowSaysWhyAndRequestsNothing) {
    AdmobRig rig;
    A& m = rig.ready();
    m.LoadRewardedVideo();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Loaded"));
    m.ShowRewardedVideo();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Displaying"));
    // The same ad again, while it is up: the network refuses it.
    m.rewardedAd->Show();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:ShowError: Code 101: The ad has already been shown.", 1.0));
}

TEST(AdmobManager, AnExceptionOfTheClientIsIgnoredAndLeavesTheFlagsAsTheyWere) {
    struct Case {
        std::string call;
        std::function<void(A&)> ask;
        // What must still hold after the failed call. It is empty for calls that have no flag to
        // compare.
        std::function<bool(A&)> unchanged;
    };
    const std::vector<Case> cases = {
        {"initialize", [](A& m) { m.InitializeAds(); }, [](A& m) { return !m.isAdsInitialized; }},
        {"banner.show", [](A& m) { m.ShowSmallAdaptiveBanner(AdPosition::Top); }, {}},
        {"banner.hide", [](A& m) { m.hideMediumBanner(); }, {}},
        {"interstitial.create", [](A& m) { m.LoadInterstitial(); }, [](A& m) { return !m.interstitial; }},
        {"interstitial.load", [](A& m) { m.LoadIntertitialStatic(); }, {}},
        {"rewarded.load", [](A& m) { m.LoadRewardedVideo(); }, [](A& m) { return !m.isRewardedLoading; }},
        {"appOpen.load", [](A& m) { m.LoadAppOpenAd(); },
         [](A& m) { return m.aoAdStatus == AdLoadingStatus::NotLoaded; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        AdmobRig rig;
        // The start runs without exceptions; only the one call under test is made to throw
        // afterwards.
        A& m = rig.ready();
        // ready() has already raised this flag. It is lowered so that the check can tell whether a
        // failed start raises it again.
        if (c.call == "initialize") m.isAdsInitialized = false;
        rig.admob->setThrows(c.call, true);
        EXPECT_NO_THROW(c.ask(m));
        if (c.unchanged) {
            EXPECT_TRUE(c.unchanged(m));
        }
        // Switched off again, so the last second runs with a working client and only the effects
        // of the one failure remain.
        rig.admob->setThrows(c.call, false);
        rig.run(1.0);  // the game goes on
    }
    // Thrown from the start itself: the manager starts with nothing initialised.
    AdNetworkSettings s = steady();
    // Set before the manager exists, so its own start meets the exception. No banner may be
    // requested afterwards, because the loads follow a start that worked.
    s.throwOn = {"initialize"};
    AdmobRig rig(s);
    A& m = rig.create();
    rig.run(1.0);
    EXPECT_FALSE(m.isAdsInitialized);
    EXPECT_EQ(rig.calls("banner.create"), 0);
}

TEST(AdmobManager, EveryLineIsWrittenOnTheMainThreadWhateverThreadRaisedTheEvent) {
    AdmobRig rig;
    A& m = rig.ready();
    // Loads one ad of each full-screen format and then shows two of them, so that load, display,
    // reward and close events all pass through the hand-over.
    m.LoadInterstitial();
    m.LoadRewardedVideo();
    m.LoadAppOpenAd();
    rig.run(1.0);
    m.ShowRewardedVideo();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:rad:Closed"));
    m.ShowAppOpenAd();
    ASSERT_TRUE(rig.runUntilLogged("GG >> Admob:aoad:Closed_"));
    // Without at least one event raised on the client's thread, the check of the lines below would
    // hold even with no hand-over at all.
    bool clientThread = false;
    for (const auto& d : rig.admob->deliveries()) clientThread = clientThread || d.onClientThread;
    EXPECT_TRUE(clientThread) << "the events came on the client's thread";
    // Covers every line since the rig was built, start-up and banner loads included.
    for (const auto& l : rig.lines) EXPECT_TRUE(l.onMainThread) << l.text;
}

}  // namespace
}  // namespace sky
