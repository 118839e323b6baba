// The scene ad triggers, in headless runs of the shipped scenes with both simulated ad
// clients and on their own: banners on the screens that carry them, the medium rectangle
// of the pause panel, the app-open ad of the first scene, the MAX manager that waits for a
// network, the store page that suppresses one app-open ad, the idle-touch interstitial,
// and the script's close-ad for the full-screen ad of either client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "clients/clients.h"
#include "engine/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "game/ads/ad_triggers.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"
#include "support/ad_clients.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Takes the steady settings and shortens only the interstitial to 2 s, so a test that waits for
// the ad to close needs few frames.
AdNetworkSettings quickNetwork() {
    AdNetworkSettings s = test::steadyNetwork();
    s.interstitialLength = 2.0;
    return s;
}

// The app-open ad lasts 1 s here, so the 3 s a test runs after asking for one are enough for it to
// open and close again.
MediationSettings quickMediation() {
    MediationSettings s = test::steadyMediation();
    s.interstitialLength = 2.0;
    s.rewardedLength = 2.0;
    s.appOpenLength = 1.0;
    return s;
}

// A world with both simulated ad clients pumped before every frame, touches a test can ask
// for (they begin in the frame's platform events, as a device's do), and every line kept.
struct TriggerRig : test::AdClientsWorld {
    // Log lines in the order written, without their level. count() searches the whole list, so
    // tests that repeat an action compare with a count taken before it.
    std::vector<std::string> lines;
    // Optional hook that runs last in the frame's platform events, after the touches. It may be
    // empty and is tested before each call.
    std::function<void()> extraEvents;
    // A request for one touch. It is set by touch() and used up by the next frame, so asking twice
    // before a frame still gives one touch.
    bool touchNext = false;
    // True from the frame that began a touch until the next one, which ends it. Each touch
    // therefore lasts one frame.
    bool lift = false;

    // Both callbacks installed here capture this, so a rig has to stay where it was built: a copy
    // or a move would leave them pointing at the old object.
    explicit TriggerRig(AdNetworkSettings network = quickNetwork(), MediationSettings mediation = quickMediation())
        : AdClientsWorld(std::move(network), std::move(mediation)) {
        w->log().addSink([this](LogLevel, std::string_view text) { lines.emplace_back(text); });
        afterDeliveries = [this] {
            // The old touch ends before a new one begins. With touch() asked before frames 1 and
            // 2, frame 1 begins touch 0, and frame 2 ends it and begins it again. In the other
            // order the new touch would be ended in the frame that began it.
            if (lift) w->input().endTouch(0);
            lift = false;
            if (touchNext) w->input().beginTouch(0, Vec2(1200.0f, 650.0f));
            // Has to be read before touchNext is cleared on the next line, or the touch just begun
            // would never be lifted.
            lift = touchNext;
            touchNext = false;
            if (extraEvents) extraEvents();
        };
    }
    // The clients are removed here and not left to the base class, because lines and extraEvents,
    // which the callbacks use, are already destroyed when the base destructor runs.
    ~TriggerRig() { removeClients(); }
    using AdClientsWorld::runUntil;
    // Declaring this overload hides the base class's runUntil, which is why the using declaration
    // above brings the version with a limit back into scope.
    bool runUntil(const std::function<bool()>& done) { return runUntil(done, 30.0); }
    bool runUntilScene(const std::string& scene, double limit = 30.0) {
        return runUntil([&] { return w->scenes().activeName() == scene; }, limit);
    }
    // Compares whole lines, so a line with anything added after the text is not counted. The
    // comparison yields 0 or 1, which is summed.
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines) n += l == text;
        return n;
    }
    // The network has to match as well as the kind, so an ad from MAX is found only when "MAX" is
    // passed. The pointer refers to an entry of the overlay list: read it at once and look it up
    // again after running frames.
    const ScreenOverlay* overlay(const std::string& kind, const std::string& network = "AdMob") {
        for (const ScreenOverlay& o : w->app().overlays().items())
            if (o.kind == kind && o.network == network) return &o;
        return nullptr;
    }
    void touch() { touchNext = true; }
    // Each focus change gets a frame of its own, so the game meets the loss and the return as two
    // separate events.
    void returnToGame() {
        w->app().setFocus(false);
        frame();
        w->app().setFocus(true);
        frame();
    }
    // From the first scene into the menu.
    void toTheMenu() {
        // The helper returns void because gtest's ASSERT macros can only be used in functions that
        // do.
        ASSERT_TRUE(w->scenes().loadScene(0));
        // Nothing is pressed: the first scene moves on to the menu by itself, and 11 s is the
        // longest the test will wait for it.
        ASSERT_TRUE(runUntilScene("MainAeroPlane", 11.0));
        run(0.2);
    }
    // From the first scene straight into a level of the gameplay scene.
    void toALevel() {
        ASSERT_TRUE(w->scenes().loadScene(0));
        run(1.0);  // the managers are made and started
        // Goes by name past the menu, so the banner that the menu puts up is not on screen when
        // the level starts.
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        ASSERT_TRUE(runUntilScene("AircraftPropeller4Axis", 1.0));
        run(1.0);
    }
};

// A missing object counts as not active. The check covers the parents too, so a panel under an
// inactive parent is reported as closed.
bool activeAt(World& w, const char* path) {
    GameObject* o = w.find(path);
    return o && o->activeInHierarchy();
}

// ---- banners and the medium rectangle in the scenes ----------------------------------------

TEST(AdTriggers, TheMenuShowsTheBannerAtTheTopAndItStaysIntoTheLevel) {
    TriggerRig rig;
    rig.toTheMenu();
    ASSERT_NE(rig.w->find("Canvas/MainMenu")->getComponent<ShowBanner>(), nullptr);
    const ScreenOverlay* banner = rig.overlay("banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->label, "Test ad · banner");
    // Anchors are fractions of the screen with y growing upwards, so (0.5, 1) is the middle of the
    // top edge.
    EXPECT_EQ(banner->anchor, Vec2(0.5f, 1.0f));
    EXPECT_EQ(banner->size, Vec2(640.0f, 100.0f));

    // The results of the clicks are not checked one by one. If one of them did nothing, the level
    // would not load and the wait for its scene below would fail.
    rig.w->ui().click("Canvas/MainMenu/Mode1");
    rig.w->ui().click("Canvas/LevelSelection1/Level1");
    rig.w->ui().click("Canvas/LevelSelection1/Play");
    ASSERT_TRUE(rig.runUntilScene("AircraftPropeller4Axis", 7.0));
    rig.run(1.0);
    EXPECT_NE(rig.overlay("banner"), nullptr) << "the banner stays when its screen goes";
    EXPECT_EQ(rig.overlay("mrec"), nullptr) << "no medium rectangle during the flight";
}

// Checks that both result panels carry the three triggers, then opens one of them to see the ads
// appear. The level is entered without the menu, so a banner found at the end can only come from
// the panel.
TEST(AdTriggers, ResultPanelsCarryTheBannerTheMediumRectangleAndTheIdleInterstitial) {
    TriggerRig rig;
    rig.toALevel();
    for (const char* panel : {"Canvas/FailPanel", "Canvas/CompletePanel"}) {
        SCOPED_TRACE(panel);
        GameObject* p = rig.w->find(panel);
        // The lines below dereference p, so the test stops here if the scene has no such panel.
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->getComponent<ShowBanner>(), nullptr);
        EXPECT_NE(p->getComponent<ShowMediumBanner>(), nullptr);
        EXPECT_NE(p->getComponent<TouchDetector>(), nullptr);
    }
    EXPECT_NE(rig.w->find("Canvas/PausePanel")->getComponent<ShowMediumBanner>(), nullptr);
    EXPECT_EQ(rig.overlay("banner"), nullptr) << "no banner screen on the way in";
    // Opens the panel directly instead of playing the level to a failure; the triggers react to
    // being enabled.
    rig.w->find("Canvas/FailPanel")->setActive(true);
    rig.frame();
    EXPECT_NE(rig.overlay("banner"), nullptr);
    ASSERT_NE(rig.overlay("mrec"), nullptr);
    EXPECT_EQ(rig.overlay("mrec")->anchor, Vec2(0.0f, 0.0f));
}

TEST(AdTriggers, ThePausePanelShowsTheMediumRectangleWhileOpen) {
    TriggerRig rig;
    rig.toALevel();
    rig.w->ui().click("Canvas/PauseButton");
    // No frame runs between the click and these checks: opening the panel and showing the
    // rectangle both happen inside the click.
    ASSERT_TRUE(activeAt(*rig.w, "Canvas/PausePanel"));
    const ScreenOverlay* mrec = rig.overlay("mrec");
    ASSERT_NE(mrec, nullptr);
    EXPECT_EQ(mrec->size, Vec2(600.0f, 500.0f));
    EXPECT_EQ(mrec->anchor, Vec2(0.0f, 0.0f));
    rig.run(1.0);  // paused: still there
    EXPECT_NE(rig.overlay("mrec"), nullptr);
    rig.w->ui().click("Canvas/PausePanel/ResumeButton");
    EXPECT_FALSE(activeAt(*rig.w, "Canvas/PausePanel"));
    // Closing works the same way, so the rectangle is gone before the next frame.
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
}

TEST(AdTriggers, OpeningThePausePanelWithNoMediumRectangleLoadedShowsNothingAndRequestsOne) {
    AdNetworkSettings s = quickNetwork();
    // The script holds a single answer, which the request made at start-up uses up. The later
    // request from the pause panel is filled, as the end of the test relies on.
    s.script(AdNetworkFormat::MRec) = {LoadAnswer::NoFill};  // the request after the start finds none
    TriggerRig rig(s);
    rig.toALevel();
    ASSERT_FALSE(AdmobAdsManager::isMediumBannerLoaded);
    // Reads the client's call log anew on every use. Only the difference from the count taken
    // before the click matters, because start-up has already made requests.
    auto mrecRequests = [&] {
        int n = 0;
        for (const std::string& c : rig.admob->calls()) n += c == "banner.load " + AdmobAdsManager::ins->admob_MRecID;
        return n;
    };
    const int before = mrecRequests();
    rig.w->ui().click("Canvas/PauseButton");
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
    // Opening the panel with nothing loaded sends the request within the click itself.
    EXPECT_EQ(mrecRequests(), before + 1);
    rig.w->ui().click("Canvas/PausePanel/ResumeButton");
    EXPECT_EQ(rig.overlay("mrec"), nullptr) << "closing hides nothing that is on screen";
    // The pause's interstitial (2 s) suspends the game; the load's answer reaches it after.
    rig.run(3.0);
    ASSERT_TRUE(AdmobAdsManager::isMediumBannerLoaded);
    rig.w->ui().click("Canvas/PauseButton");
    EXPECT_NE(rig.overlay("mrec"), nullptr) << "the one requested shows the next time";
}

// ---- the first scene ---------------------------------------------------------------------

TEST(AdTriggers, TheFirstSceneAsksForAnAppOpenAdSevenSecondsIn) {
    TriggerRig rig;
    ASSERT_TRUE(rig.w->scenes().loadScene(0));
    // 6.9 s and then 0.2 s more bracket the seven seconds: nothing may be asked at 6.9 s, and
    // exactly one request must exist at 7.1 s.
    rig.run(6.9);
    EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), 0);
    rig.run(0.2);
    EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), 1);
    EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:WillDisplay"), 1);
    // The log line comes with the call, but the ad reaches the screen a little later, hence the
    // wait of up to 1 s.
    ASSERT_TRUE(rig.runUntil([&] { return rig.overlay("app_open", "MAX") != nullptr; }, 1.0));
    EXPECT_FALSE(rig.w->app().isFocused()) << "the game behind loses focus";
}

TEST(AdTriggers, AppOpenShowAsksSevenSecondsAfterEachEnablingUnlessDestroyedFirst) {
    TriggerRig rig;
    rig.w->createObject("Max").addComponent<AdsManagerWrapper>();
    // Gives MAX time to start and load an ad before the first timing case begins.
    rig.run(1.0);
    struct Case {
        std::string name;
        bool destroyFirst;
    };
    for (const Case& c : {Case{"left alone", false}, Case{"destroyed after 3 s", true}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one rig and one log, so each measures from its own starting count.
        const int before = rig.count("GG >> AppLovin:AppOpen:Showcall");
        GameObject& o = rig.w->createObject("AppOpen");
        o.addComponent<AppOpenShow>();
        if (c.destroyFirst) {
            rig.run(3.0);
            rig.w->destroy(o);
            // 3 s before the destruction and 6 s after it make 9 s, well past the moment the
            // request would have been due.
            rig.run(6.0);
            EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), before);
            continue;
        }
        // 6.95 s and then 0.1 s more put the request between 6.95 s and 7.05 s after the component
        // was added.
        rig.run(6.95);
        EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), before);
        rig.run(0.1);
        EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), before + 1);
        rig.run(3.0);  // the ad closes
        rig.w->destroy(o);
        rig.frame();
    }
}

TEST(AdTriggers, AdsActiveStartsTheMaxManagerOnlyOnceANetworkIsSeen) {
    for (NetworkReachability r :
         {NetworkReachability::ReachableViaCarrierDataNetwork, NetworkReachability::ReachableViaLocalAreaNetwork}) {
        // The cast only gives the trace a number to print for the enum value.
        SCOPED_TRACE(static_cast<int>(r));
        TriggerRig rig;
        rig.w->app().internetReachability = NetworkReachability::NotReachable;
        GameObject& o = rig.w->createObject("Ads");
        auto& active = o.addComponent<Ads_Active>();
        auto& manager = o.addComponent<AdsManagerWrapper>();
        // Switched off before any frame has run, so the manager cannot start by itself and an
        // initialisation can only come from Ads_Active enabling it.
        manager.setEnabled(false);
        rig.run(2.0);
        EXPECT_EQ(rig.count("GG >> AppLovin:AttemptingInit"), 0);
        EXPECT_FALSE(active.Active);
        EXPECT_TRUE(active.enabled());
        // Until now 2 s have passed with no attempt. After this change both kinds of network must
        // lead to exactly one.
        rig.w->app().internetReachability = r;
        rig.run(1.0);
        EXPECT_TRUE(active.Active);
        EXPECT_FALSE(active.enabled()) << "it stops checking";
        EXPECT_TRUE(manager.enabled());
        EXPECT_EQ(rig.count("GG >> AppLovin:AttemptingInit"), 1);
        EXPECT_EQ(rig.count("GG >> AppLovin:Initialized"), 1);
    }
}

// The same hand-over with the objects of the shipped scene instead of hand-made ones, and with the
// network left as the rig provides it.
TEST(AdTriggers, TheFirstSceneStartsTheMaxManagerThroughAdsActive) {
    TriggerRig rig;
    ASSERT_TRUE(rig.w->scenes().loadScene(0));
    rig.frame();
    GameObject* ads = rig.w->find("Ads");
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(ads->getComponent<Ads_Active>(), nullptr);
    rig.run(1.0);
    EXPECT_TRUE(ads->getComponent<Ads_Active>()->Active);
    EXPECT_TRUE(ads->getComponent<AdsManagerWrapper>()->enabled());
    EXPECT_EQ(rig.count("GG >> AppLovin:Initialized"), 1);
}

// ---- the store page ----------------------------------------------------------------------

TEST(AdTriggers, ComingBackFromTheStorePageShowsNoAppOpenAdTheNextOrdinaryReturnDoes) {
    TriggerRig rig;
    rig.toTheMenu();
    rig.run(1.0);  // the first scene's app-open ad is long closed and another loaded
    AdmobAdsManager::_appopenShow = false;  // as after an ordinary return
    ASSERT_TRUE(rig.w->ui().click("Canvas/MainMenu/MoreGamesButton"));
    // Stops the test when no page was opened, since back() on an empty list is undefined.
    ASSERT_FALSE(rig.w->app().openedUrls().empty());
    EXPECT_EQ(rig.w->app().openedUrls().back(), AdiconLink().storePageUrl);
    // The click raises the flag. The first return finds it raised, clears it and asks for nothing;
    // the second finds it lowered and asks for the ad.
    EXPECT_TRUE(AdmobAdsManager::_appopenShow);
    const int before = rig.count("GG >> AppLovin:AppOpen:Showcall");
    rig.returnToGame();
    EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), before);
    EXPECT_FALSE(AdmobAdsManager::_appopenShow);
    rig.returnToGame();
    EXPECT_EQ(rig.count("GG >> AppLovin:AppOpen:Showcall"), before + 1);
}

// ---- the idle-touch interstitial ---------------------------------------------------------

struct IdleRig : TriggerRig {
    TouchDetector* detector = nullptr;
    GameObject* warning = nullptr;
    Text* text = nullptr;
    Image* fill = nullptr;

    // Builds the warning by hand. The detector is added to an inactive object and the object is
    // activated last, so its fields are set before it is enabled.
    IdleRig() {
        w->createObject("Max").addComponent<AdsManagerWrapper>();
        run(1.0);  // MAX initialised, an interstitial loaded
        warning = &w->createObject("Warning");
        fill = &w->createObject("Fill", &warning->transform()).addComponent<Image>();
        GameObject& label = w->createObject("Text", &warning->transform());
        text = &label.addComponent<Text>();
        // The warning and its label both start inactive, so a test that finds them active knows
        // the detector switched them on.
        warning->setActive(false);
        label.setActive(false);
        GameObject& o = w->createObject("Idle");
        o.setActive(false);
        detector = &o.addComponent<TouchDetector>();
        detector->Showing_ad = warning;
        detector->fill = fill;
        detector->text = text;
        o.setActive(true);
    }
    // Counts requests to MAX, not ads that reached the screen.
    int interstitials() const { return count("GG >> AppLovin:iad:Showcall"); }
    bool warned() const { return warning->activeSelf(); }
};

TEST(AdTriggers, TouchesLessThanElevenSecondsApartNeverWarn) {
    IdleRig rig;
    bool warned = false;
    // Six rounds of 10.9 s come to more than 65 s. If a touch failed to reset the timer, the
    // warning would appear during the next round.
    for (int i = 0; i < 6; ++i) {
        const double end = rig.w->time().unscaledTime + 10.9;
        // The small margin absorbs rounding in the summed frame times, which could otherwise add a
        // frame to the round.
        while (rig.w->time().unscaledTime < end - 1e-9) {
            rig.frame();
            // Looked at in every frame, because a warning that came and went within a round would
            // be missed by a check at its end.
            warned = warned || rig.warned();
        }
        rig.touch();
        rig.frame();
    }
    EXPECT_FALSE(warned);
    EXPECT_EQ(rig.interstitials(), 0);
    EXPECT_EQ(TouchDetector::instance.get(), rig.detector);
}

TEST(AdTriggers, TheWarningFillsFromElevenSecondsAndTheInterstitialComesAtSeventeen) {
    IdleRig rig;
    rig.run(10.9);
    EXPECT_FALSE(rig.warned());
    rig.run(0.2);
    EXPECT_TRUE(rig.warned());
    EXPECT_TRUE(rig.text->gameObject().activeSelf());
    // Written as target minus time already run: 10.9 + 0.2 = 11.1 s have passed, so this stops at
    // 14 s.
    rig.run(14.0 - 11.1);
    // The fill covers the six seconds from 11 to 17, so at 14 s it stands at 3 / 6 = 0.5. The
    // tolerance allows for frames not landing exactly on 14 s.
    EXPECT_NEAR(rig.fill->fillAmount(), 0.5f, 0.02f);
    EXPECT_EQ(rig.text->text(), "SHOWING AD IN 2");
    rig.run(16.9 - 14.0);
    EXPECT_EQ(rig.interstitials(), 0);
    EXPECT_EQ(rig.text->text(), "SHOWING AD IN 0");
    // 16.9 + 0.15 = 17.05 s, just past the moment the interstitial is due.
    rig.run(0.15);
    EXPECT_EQ(rig.interstitials(), 1);
    EXPECT_FALSE(rig.warned());
    EXPECT_FALSE(rig.text->gameObject().activeSelf());
    EXPECT_EQ(rig.fill->fillAmount(), 0.0f);
    // The idle timer starts again at once, so the frames run since the request have already added
    // a little to it. The countdown stays at 0 until the next warning.
    EXPECT_LT(rig.detector->touchTimer, 0.2f);
    EXPECT_EQ(rig.detector->countdown, 0.0f);
}

TEST(AdTriggers, ATouchAtSixteenPointNineSecondsResetsBothTimers) {
    IdleRig rig;
    rig.run(16.9);
    ASSERT_TRUE(rig.warned());
    rig.touch();
    rig.frame();
    EXPECT_FALSE(rig.warned());
    EXPECT_EQ(rig.detector->touchTimer, 0.0f);
    EXPECT_EQ(rig.detector->countdown, 0.0f);
    EXPECT_EQ(rig.fill->fillAmount(), 0.0f);
    // 10.9 s and then 0.2 s more bracket the 11 s again, this time measured from the touch.
    rig.run(10.9);
    EXPECT_FALSE(rig.warned()) << "the next warning comes 11 seconds after the touch";
    rig.run(0.2);
    EXPECT_TRUE(rig.warned());
    EXPECT_EQ(rig.interstitials(), 0);
}

TEST(AdTriggers, AHeldButtonResetsTheIdleTimer) {
    IdleRig rig;
    rig.run(12.0);
    ASSERT_TRUE(rig.warned());
    rig.w->input().setMouse(Vec2(10.0f, 10.0f), true);
    rig.frame();
    EXPECT_FALSE(rig.warned());
    // The button is never released. 20 s is longer than the 17 s to an interstitial, so this fails
    // if only the press, and not the holding, resets the timer.
    rig.run(20.0);  // held all along
    EXPECT_EQ(rig.interstitials(), 0);
}

TEST(AdTriggers, APausedGameFreezesTheIdleTimer) {
    IdleRig rig;
    rig.run(5.0);
    const float before = rig.detector->touchTimer;
    rig.w->time().timeScale = 0.0f;
    // 30 s of frames at time scale 0 would be ample for an interstitial if the detector counted
    // unscaled time.
    rig.run(30.0);
    EXPECT_EQ(rig.detector->touchTimer, before);
    EXPECT_EQ(rig.interstitials(), 0);
    rig.w->time().timeScale = 1.0f;
    // The 5 s from before the pause still count: 5 + 12.2 = 17.2 s, just enough for one
    // interstitial.
    rig.run(12.2);
    EXPECT_EQ(rig.interstitials(), 1);
}

// ---- the other triggers ------------------------------------------------------------------

TEST(AdTriggers, ShowAdmobInterstitialAdUsesTheMaxManagerFoundAtCreationAndWithoutOneDoesNothing) {
    TriggerRig rig;
    GameObject& lone = rig.w->createObject("Lone");
    lone.addComponent<Show_Admob_InterstitialAd>();
    rig.frame();
    // Disabling and enabling again runs the component's hooks a second time, still with no manager
    // to call.
    lone.setActive(false);
    lone.setActive(true);
    EXPECT_EQ(rig.count("GG >> AppLovin:mediumBanner:Showcall"), 0) << "no manager: nothing, and no crash";

    rig.w->createObject("Max").addComponent<AdsManagerWrapper>();
    rig.run(1.0);
    GameObject& panel = rig.w->createObject("Panel");
    // The object is active, so the component is enabled as it is added and makes its request at
    // once. Despite the class name, the log shows that it asks for the medium banner.
    panel.addComponent<Show_Admob_InterstitialAd>();
    EXPECT_EQ(rig.count("GG >> AppLovin:mediumBanner:Showcall"), 1);
    EXPECT_EQ(rig.count("GG >> AppLovin:mediumBanner:NotLoaded"), 1);
    // The lambda is called where it is written, so this holds a number fixed before the panel
    // closes and not a function to call later.
    const auto hides = [&] {
        int n = 0;
        for (const std::string& c : rig.max->calls()) n += c.rfind("hideView", 0) == 0;
        return n;
    }();
    panel.setActive(false);
    int after = 0;
    for (const std::string& c : rig.max->calls()) after += c.rfind("hideView", 0) == 0;
    EXPECT_EQ(after, hides + 1);
}

TEST(AdTriggers, ShowinterstialAsksMaxForAnInterstitialEachTimeItIsEnabled) {
    TriggerRig rig;
    rig.w->createObject("Max").addComponent<AdsManagerWrapper>();
    rig.run(1.0);
    GameObject& panel = rig.w->createObject("Panel");
    panel.addComponent<showinterstial>();
    panel.setActive(false);
    panel.setActive(true);
    // One request from adding the component to an active object and one from enabling it again.
    EXPECT_EQ(rig.count("GG >> AppLovin:iad:Showcall"), 2);
}

TEST(AdTriggers, RewardedVideoResetsItsCounterWhenEnabled) {
    TriggerRig rig;
    // The counter is static, so it can be set before any component exists. The 0 below then has to
    // come from enabling the component.
    RewardedVideo::RewardNo = 4;
    GameObject& o = rig.w->createObject("Rewarded");
    auto& r = o.addComponent<RewardedVideo>();
    EXPECT_EQ(RewardedVideo::RewardNo, 0);
    RewardedVideo::RewardNo = 2;
    // Asking for the video alone must leave the counter as it is; this world has no ads manager
    // that could show one.
    r.OnShowRewardedVideo();
    EXPECT_EQ(RewardedVideo::RewardNo, 2);
}

// ---- the script's close-ad -----------------------------------------------------------------

TEST(AdTriggers, CloseAdClosesTheFullScreenAdOfEitherClient) {
    AdNetworkSettings network = quickNetwork();
    // Neither client closes its ad by itself here, so each close seen below has to come from the
    // script.
    network.autoClose = false;
    MediationSettings mediation = quickMediation();
    mediation.autoClose = false;
    TriggerRig rig(network, mediation);
    const auto file = test::freshTempDir("close-ad") / "s.txt";
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the script loads it.
    std::ofstream(file) << "5 close-ad\n10 close-ad\n";
    InputScript script;
    std::vector<std::string> problems;
    ASSERT_TRUE(script.load(file, problems));
    // Runs the script against the world's clock in every frame. The hook refers to the local
    // script, which has to stay alive while frames run.
    rig.extraEvents = [&] { script.apply(*rig.w, rig.w->time().unscaledTime); };

    auto& admob = rig.w->createObject("Admob").addComponent<AdmobAdsManager>();
    auto& max = rig.w->createObject("Max").addComponent<AdsManagerWrapper>();
    rig.run(1.0);
    admob.LoadInterstitial();
    rig.run(1.0);
    admob.ShowInterstitial();
    rig.run(1.0);
    ASSERT_NE(rig.overlay("interstitial", "AdMob"), nullptr);
    // 1 + 1 + 1 + 2.5 = 5.5 s, past the first close-ad. The MAX ad is then shown and 1 + 4 s more
    // reach 10.5 s, past the second.
    rig.run(2.5);  // past 5 s
    EXPECT_EQ(rig.count("GG >> Admob:iad:Closed"), 1);
    EXPECT_EQ(rig.overlay("interstitial", "AdMob"), nullptr);
    max.ShowInterstitial();
    rig.run(1.0);
    ASSERT_NE(rig.overlay("interstitial", "MAX"), nullptr);
    rig.run(4.0);  // past 10 s
    EXPECT_EQ(rig.count("GG >> AppLovin:iad:Closed"), 1);
    EXPECT_EQ(rig.overlay("interstitial", "MAX"), nullptr);
    std::filesystem::remove_all(file.parent_path());
}

// ---- a failing ad network ----------------------------------------------------------------

TEST(AdTriggers, AnAdNetworkThatFailsEveryCallLeavesTheGameRunning) {
    AdNetworkSettings s = quickNetwork();
    // Every call the client can make throws, initialisation included, which is why the manager is
    // still not initialised at the end.
    s.throwOn = std::set<std::string>(adNetworkCalls().begin(), adNetworkCalls().end());
    TriggerRig rig(s);
    rig.toTheMenu();
    rig.w->ui().click("Canvas/MainMenu/Mode1");
    rig.w->ui().click("Canvas/LevelSelection1/Level1");
    rig.w->ui().click("Canvas/LevelSelection1/Play");
    ASSERT_TRUE(rig.runUntilScene("AircraftPropeller4Axis", 7.0));
    // Opening and closing the pause panel drives the show and the hide of the medium rectangle
    // through the failing client. An exception that escaped would fail the test.
    rig.w->ui().click("Canvas/PauseButton");
    rig.w->ui().click("Canvas/PausePanel/ResumeButton");
    rig.run(1.0);
    EXPECT_EQ(rig.overlay("banner"), nullptr);
    EXPECT_EQ(rig.overlay("mrec"), nullptr);
    EXPECT_FALSE(AdmobAdsManager::ins->isAdsInitialized);
}

}  // namespace
}  // namespace sky
