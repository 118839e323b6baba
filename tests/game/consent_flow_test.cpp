// The consent step against the simulated consent client on its own thread: each consent
// state and geography, the key written when the form is asked to show, the reload after
// the answer, the end of the run at an error in each step, and the menu's consent button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clients/clients.h"
#include "clients/consent/simulated_consent.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/ads/admob_ads_manager.h"
#include "game/analytics/gdprs.h"
#include "game/shell/main_menu_handler.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Drives the consent step through a simulated client and judges it by three traces: the log lines,
// the client's list of calls and the stored key GDPRConsentAd. Each start() builds a fresh world
// and client, and the world's platform events carry the client's due answers back into its frames.
// A test then chooses the settings, lets time pass, answers the form when one is up, and lets time
// pass again for the reload. The client has to be in place before the step comes to life, whether
// the fixture places that step or the menu scene brings it.
const std::string kGameTestDevice = "A34B5BE90769E021A6241450114AF8CD";  // the menu scene's setting

// The lines of the consent step, in the order written (ordinary and error lines).
const std::vector<std::string> kStepLines = {
    "Call ConsentInfoUpdate",       "OnConsentInfoUpdated run", "OnLoading call ConsentForm",
    "OnLoadConsentForm run",        " Consent Obtained ///",    "OnShowForm run",
    "Error On OnConsentInfoUpdated", "Error On OnLoadConsentForm", "Error On OnShowForm",
    "Error On Geting Consent Unknown"};

// The client sits in the global clients(), outside the world it works for, so the fixture ties the
// two lifetimes together: start() builds both and TearDown() takes both down.
struct ConsentFlow : testing::Test {
    std::unique_ptr<test::TestWorld> w;
    // Not owned: clients().consent holds the object. The pointer is valid from start() until
    // TearDown().
    SimulatedConsent* client = nullptr;

    // Pass placeStep as false when the store must be seeded before the step begins, or when the
    // menu scene is loaded and brings a step of its own; otherwise two steps would run.
    void start(ConsentSettings s, bool placeStep = true) {
        w = std::make_unique<test::TestWorld>();
        auto c = std::make_unique<SimulatedConsent>(**w, s);
        client = c.get();
        clients().consent = std::move(c);
        (*w)->setPlatformEvents([this] { client->deliverDue(); });
        if (placeStep) (*w)->createObject("Consent").addComponent<GDPRS>();
    }
    // The event callback goes first because it uses the client, and the client goes before the
    // world it was built on. Tests that loop over cases call this themselves between rounds; the
    // framework's own call afterwards finds no world and does nothing more.
    void TearDown() override {
        if (w) (*w)->setPlatformEvents({});
        clients().consent.reset();
        w.reset();
    }
    void run(double seconds) { w->run(seconds); }
    KeyValueStore& store() { return (*w)->store(); }
    bool formShown() const { return client->formShowing(); }
    int times(const std::string& line) const { return w->log->count(line); }
    // The consent step's lines so far; error texts as "error: ...".
    std::vector<std::string> lines() const {
        // Keeps the log's order but drops what is not part of the step, so a whole run can be
        // compared as one list. Step lines must match exactly; a new line in the step has to be
        // added to kStepLines to be seen here.
        std::vector<std::string> out;
        for (const auto& l : w->log->lines) {
            // The same text can be logged at both levels, so the prefix tells them apart: "code 1:
            // boom" becomes "error: code 1: boom" or "text: code 1: boom".
            if (l.level == LogLevel::Error && l.text.rfind("code ", 0) == 0) out.push_back("error: " + l.text);
            else if (l.level == LogLevel::Info && l.text.rfind("code ", 0) == 0) out.push_back("text: " + l.text);
            else
                for (const auto& s : kStepLines)
                    if (l.text == s) out.push_back(s);
        }
        return out;
    }
};

ConsentSettings inEEA() {
    ConsentSettings s;
    s.inEEA = true;
    return s;
}

TEST_F(ConsentFlow, RequiredShowsTheFormOnceWritesTheKeyAtOnceAndReloadsAfterTheAnswer) {
    start(inEEA());
    EXPECT_EQ(GDPRS::instance.get(), (*w)->findComponent<GDPRS>());
    // The form is asked to show in the frame its load answers, and the key is 1 in that frame.
    while (!formShown() && (*w)->time().unscaledTime < 3.0) (*w)->frame(1.0f / 60);
    ASSERT_TRUE(formShown());
    EXPECT_EQ(store().getInt("GDPRConsentAd"), 1);
    // Far longer than a load takes, so a form that closed by itself would be noticed.
    run(5.0);
    EXPECT_TRUE(formShown()) << "the form waits for the user";
    client->answer(ConsentChoice::Accept);
    run(2.0);
    EXPECT_FALSE(formShown());
    // The second load finds the consent obtained and the key at 1, so it ends in the obtained line
    // without a second show.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Call ConsentInfoUpdate", "OnConsentInfoUpdated run",
                                                 "OnLoading call ConsentForm", "OnLoadConsentForm run",
                                                 "OnShowForm run", "OnLoading call ConsentForm",
                                                 "OnLoadConsentForm run", " Consent Obtained ///"}));
    EXPECT_EQ(client->calls(), (std::vector<std::string>{"update", "load", "show", "load"}));
}

TEST_F(ConsentFlow, ObtainedWithTheKeyAtOneShowsNoFormAndAtZeroShowsItAgain) {
    for (int key : {1, 0}) {
        ConsentSettings s = inEEA();
        s.forcedStatus = ConsentStatus::Obtained;
        // The step is held back so that the key is already stored when it starts.
        start(s, false);
        store().setInt("GDPRConsentAd", key);
        (*w)->createObject("Consent").addComponent<GDPRS>();
        run(2.0);
        // With the key at 1 the form stays away; with 0 it is shown although consent is obtained,
        // and the key goes back to 1.
        EXPECT_EQ(formShown(), key == 0) << key;
        EXPECT_EQ(store().getInt("GDPRConsentAd"), 1) << key;
        EXPECT_EQ(times(" Consent Obtained ///"), 1) << key;
        TearDown();
    }
}

TEST_F(ConsentFlow, NotRequiredWritesTheKeyAndShowsNothing) {
    start(ConsentSettings{});
    run(2.0);
    EXPECT_FALSE(formShown());
    EXPECT_EQ(store().getInt("GDPRConsentAd"), 1);
    // The form is still loaded here, but no "show" follows.
    EXPECT_EQ(client->calls(), (std::vector<std::string>{"update", "load"}));
    EXPECT_EQ(times(" Consent Obtained ///"), 0);
}

TEST_F(ConsentFlow, TheRequestCarriesTheDebugGeographyForTheListedTestDevice) {
    for (const std::string& device : {kGameTestDevice, std::string("00000000000000000000000000000000")}) {
        ConsentSettings s;  // a device outside the EEA
        s.deviceId = device;
        start(s, false);
        ASSERT_TRUE((*w)->scenes().loadScene("MainAeroPlane"));
        run(2.0);
        // The simulated device is outside the EEA, so a form can only come from the debug
        // geography, which applies to the id named in the scene's settings and not to the other
        // one.
        EXPECT_EQ(formShown(), device == kGameTestDevice) << device;
        TearDown();
    }
}

TEST_F(ConsentFlow, UnknownIsOnlyReportedAndTheKeyIsLeftAlone) {
    ConsentSettings s;
    s.forcedStatus = ConsentStatus::Unknown;
    start(s);
    run(2.0);
    EXPECT_EQ(times("Error On Geting Consent Unknown"), 1);
    // The default of -1 tells a key that was not written from one written as 0.
    EXPECT_EQ(store().getInt("GDPRConsentAd", -1), -1) << "the key is untouched";
    EXPECT_FALSE(formShown());
}

TEST_F(ConsentFlow, StillRequiredAfterTheFormIsClosedTheReloadShowsItAgain) {
    start(inEEA());
    run(2.0);
    // Dismissing leaves consent required. Two rounds close two forms, and the reload after the
    // second brings up a third.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(formShown()) << round;
        client->answer(ConsentChoice::Dismiss);
        run(2.0);
    }
    EXPECT_TRUE(formShown());
    // The third form is up but the count is 2: the line is logged when a form closes, not when it
    // opens.
    EXPECT_EQ(times("OnShowForm run"), 2);
}

TEST_F(ConsentFlow, NoFormAvailableEndsTheRunAfterTheUpdate) {
    ConsentSettings s = inEEA();
    s.formAvailable = false;
    start(s);
    run(2.0);
    // The run stops before the load, so not even the "OnLoading call ConsentForm" line appears.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Call ConsentInfoUpdate", "OnConsentInfoUpdated run"}));
    EXPECT_EQ(store().getInt("GDPRConsentAd", -1), -1) << "the key is untouched";
}

TEST_F(ConsentFlow, AnErrorAtAnyStepIsLoggedAndEndsTheRunWithoutARetry) {
    struct Case {
        const char* step;
        std::vector<std::string> expected;
    };
    // A failed update logs its text twice, once as an ordinary line and once as an error; the
    // other steps log it only as an error.
    const std::vector<Case> cases = {
        {"update",
         {"Call ConsentInfoUpdate", "Error On OnConsentInfoUpdated", "text: code 1: boom", "error: code 1: boom"}},
        {"load",
         {"Call ConsentInfoUpdate", "OnConsentInfoUpdated run", "OnLoading call ConsentForm",
          "Error On OnLoadConsentForm", "error: code 1: boom"}},
        {"show",
         {"Call ConsentInfoUpdate", "OnConsentInfoUpdated run", "OnLoading call ConsentForm", "OnLoadConsentForm run",
          "Error On OnShowForm", "error: code 1: boom"}},
        // The reload after the answer fails: the run ends there too.
        {"reload",
         {"Call ConsentInfoUpdate", "OnConsentInfoUpdated run", "OnLoading call ConsentForm", "OnLoadConsentForm run",
          "OnShowForm run", "OnLoading call ConsentForm", "Error On OnLoadConsentForm", "error: code 1: boom"}},
    };
    for (const Case& c : cases) {
        ConsentSettings s = inEEA();
        const std::string step = c.step;
        if (step == "update") s.updateErrors = {"boom"};
        if (step == "load") s.loadErrors = {"boom"};
        if (step == "show") s.showErrors = {"boom"};
        // Entries are used up one per load: the first load goes through and the reload fails.
        if (step == "reload") s.loadErrors = {"", "boom"};
        start(s);
        run(2.0);
        if (step == "reload") client->answer(ConsentChoice::Accept);
        // Time enough for a retry to show up as extra lines.
        run(5.0);
        EXPECT_EQ(lines(), c.expected) << step;
        EXPECT_FALSE(formShown()) << step;
        TearDown();
    }
}

TEST_F(ConsentFlow, AnOfflineUpdateFailsAndTheNextMenuEntryAsksAgain) {
    start(inEEA(), false);
    (*w)->app().internetReachability = NetworkReachability::NotReachable;
    ASSERT_TRUE((*w)->scenes().loadScene("MainAeroPlane"));
    run(2.0);
    // One failure in two seconds also shows that the step does not try again within the same
    // visit.
    EXPECT_EQ(times("Error On OnConsentInfoUpdated"), 1);
    EXPECT_FALSE(formShown());
    (*w)->app().internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    ASSERT_TRUE((*w)->scenes().loadScene("MainAeroPlane"));
    run(2.0);
    EXPECT_TRUE(formShown());
}

TEST_F(ConsentFlow, TheMenusConsentButtonAsksAgainAndSuppressesTheAppOpenAd) {
    start(inEEA(), false);
    ASSERT_TRUE((*w)->scenes().loadScene("MainAeroPlane"));
    run(2.0);
    client->answer(ConsentChoice::Decline);
    run(2.0);
    ASSERT_FALSE(formShown());
    ASSERT_EQ(store().getInt("GDPRConsentAd"), 1);
    // The flag is static and outlives a world, so it is cleared to make the button's effect
    // visible.
    AdmobAdsManager::_appopenShow = false;
    (*w)->find("Canvas/SettingPanel")->setActive(true);
    (*w)->ui().click("Canvas/SettingPanel/Consent");
    EXPECT_TRUE(AdmobAdsManager::_appopenShow);
    // Checked before the next frame: the click itself clears the key, and the step started by it
    // writes 1 again later.
    EXPECT_EQ(store().getInt("GDPRConsentAd"), 0);
    run(2.0);
    EXPECT_TRUE(formShown()) << "obtained with the key at 0: shown again";
    EXPECT_EQ(store().getInt("GDPRConsentAd"), 1);
    client->answer(ConsentChoice::Accept);
    run(2.0);
    EXPECT_EQ(client->storedAnswer(), "accepted");
    EXPECT_FALSE(formShown());
}

TEST_F(ConsentFlow, TheConsentButtonWithoutAFormOnlyClearsTheKey) {
    ConsentSettings s = inEEA();
    s.formAvailable = false;
    start(s, false);
    ASSERT_TRUE((*w)->scenes().loadScene("MainAeroPlane"));
    run(2.0);
    // Without a form the step has not written the key, so it is set by hand to give the button
    // something to clear.
    store().setInt("GDPRConsentAd", 1);
    MainMenuHandler::instance->Show_Consent();
    run(2.0);
    EXPECT_EQ(store().getInt("GDPRConsentAd"), 0);
    // The single "update" is from entering the menu; the button adds neither an update nor a load.
    EXPECT_EQ(client->calls(), (std::vector<std::string>{"update"}));
}

}  // namespace
}  // namespace sky
