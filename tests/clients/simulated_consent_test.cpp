// The simulated consent client: the state each geography and test-device setting gives,
// the stored answer across runs and its reset, the form's rules (unavailable, single use,
// one on screen), the overlay and focus while shown, scripted and offline errors, the
// profile file, and answers that come from the client's own thread in time.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/consent/consent_profile.h"
#include "clients/consent/simulated_consent.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Drives a simulated consent client through whole update, load and show cycles in a test world
// that is stepped frame by frame. Each test fills in settings, builds a Rig from them and makes
// its calls; the Rig's frame hook lets the client hand over the answers that have fallen due. The
// calls have an order: an update has to answer before a form can be loaded, and a loaded form can
// be shown once. Outcomes are read from the callbacks, the client's state and the world's overlays
// and focus. The profile test parses settings from JSON and needs no world.
constexpr float kFrame = 1.0f / 64.0f;
const std::string kTestDevice = "0123456789ABCDEF0123456789ABCDEF";

// A quarter of a second is 16 frames of 1/64 s, so answers arrive well inside the 200 frames that
// Rig::update and Rig::load wait. The other settings keep their defaults.
ConsentSettings quick() {
    ConsentSettings s;
    s.updateLatency = 0.25;
    s.loadLatency = 0.25;
    return s;
}

ConsentRequestParameters request(DebugGeography geography = DebugGeography::Disabled,
                                 std::vector<std::string> devices = {}) {
    ConsentRequestParameters r;
    r.debug.geography = geography;
    r.debug.testDeviceHashedIds = std::move(devices);
    return r;
}

// A world with the client delivering at the start of each frame, as the program does.
struct Rig {
    test::TestWorld w;
    std::unique_ptr<SimulatedConsent> client;
    // Two Rigs built one after the other on the same data directory act as two runs of the
    // program. The hook captures this, so a Rig has to stay where it was built.
    explicit Rig(ConsentSettings s = quick(), std::filesystem::path data = {}) : w(test::shippedContent(), data) {
        client = std::make_unique<SimulatedConsent>(*w, s);
        w->setPlatformEvents([this] { client->deliverDue(); });
    }
    // The hook goes first, so that no later frame can call into a client that is gone. The client
    // then goes while the world it was built on is still alive.
    ~Rig() {
        w->setPlatformEvents({});
        client.reset();
    }
    void run(double seconds) { w.run(seconds, kFrame); }

    // Runs an update to its answer; the error, if any.
    FormResult update(const ConsentRequestParameters& r = request()) {
        // Two levels: got is empty until the callback runs, and the FormResult inside it is itself
        // empty when the update brought no error.
        std::optional<FormResult> got;
        // The callback writes to a local by reference, so the answer has to come before this
        // function returns: the update latency must stay below the loop's 200 frames, 3.125 s.
        client->requestConsentInfoUpdate(r, [&](FormResult e) { got = e; });
        for (int i = 0; i < 200 && !got; ++i) w->frame(kFrame);
        EXPECT_TRUE(got.has_value()) << "the update never answered";
        return got.value_or(FormResult{});
    }
    std::shared_ptr<ConsentForm> load(FormResult* error = nullptr) {
        // A separate flag is needed because a null form is an answer too, the one a failed load
        // gives.
        bool done = false;
        std::shared_ptr<ConsentForm> form;
        client->loadForm([&](std::shared_ptr<ConsentForm> f, FormResult e) {
            form = std::move(f);
            if (error) *error = e;
            done = true;
        });
        for (int i = 0; i < 200 && !done; ++i) w->frame(kFrame);
        EXPECT_TRUE(done) << "the load never answered";
        return form;
    }
};

// Each row gives the real region, the debug geography asked for, whether this device is listed,
// and the status that must result. In the row {true, NotEEA, false} the request lists some other
// device, so the debug value is ignored, the real region counts and consent is Required. With the
// device listed, the same request gives NotRequired.
TEST(SimulatedConsent, TheStateFollowsTheGeographyAndOnlyListedTestDevicesTakeTheDebugOne) {
    struct Case {
        bool inEEA;
        DebugGeography debug;
        bool listed;
        ConsentStatus status;
    };
    const std::vector<Case> cases = {
        {false, DebugGeography::Disabled, false, ConsentStatus::NotRequired},
        {true, DebugGeography::Disabled, false, ConsentStatus::Required},
        {false, DebugGeography::EEA, true, ConsentStatus::Required},
        {false, DebugGeography::EEA, false, ConsentStatus::NotRequired},  // not this device
        {true, DebugGeography::NotEEA, true, ConsentStatus::NotRequired},
        {true, DebugGeography::NotEEA, false, ConsentStatus::Required},
    };
    for (const Case& c : cases) {
        ConsentSettings s = quick();
        s.inEEA = c.inEEA;
        s.deviceId = kTestDevice;
        Rig rig(s);
        EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Unknown);
        EXPECT_FALSE(rig.client->isConsentFormAvailable());
        // An unlisted case still sends a list, holding another device's hash, so the match against
        // deviceId is tested and not just whether a list was given.
        EXPECT_FALSE(rig.update(request(c.debug, {c.listed ? kTestDevice : "FFFF0000FFFF0000FFFF0000FFFF0000"})));
        EXPECT_EQ(rig.client->consentStatus(), c.status) << c.inEEA << " " << int(c.debug) << " " << c.listed;
        EXPECT_TRUE(rig.client->isConsentFormAvailable());
    }
}

TEST(SimulatedConsent, AnswersComeFromTheClientsThreadWhenDueAndNotBefore) {
    Rig rig;
    std::thread::id heardOn;
    double heardAt = -1.0;
    rig.client->requestConsentInfoUpdate(request(), [&](FormResult) {
        heardOn = std::this_thread::get_id();
        heardAt = rig.w->time().unscaledTime;
    });
    // The answer is due at 0.25 s: it must still be missing after about 0.2 s, and 0.1 s more
    // carries the clock past it.
    rig.run(0.2);
    EXPECT_LT(heardAt, 0.0);
    rig.run(0.1);
    EXPECT_EQ(heardOn, rig.client->clientThread());
    EXPECT_NE(heardOn, std::this_thread::get_id());
    EXPECT_NEAR(heardAt, 0.25, kFrame + 1e-9);
    ASSERT_EQ(rig.client->deliveries().size(), 1u);
    EXPECT_TRUE(rig.client->deliveries()[0].onClientThread);
}

TEST(SimulatedConsent, AShownFormCoversTheScreenHoldsTheFocusAndAnAnswerDismissesIt) {
    ConsentSettings s = quick();
    s.inEEA = true;
    Rig rig(s);
    ASSERT_FALSE(rig.update());
    ASSERT_EQ(rig.client->consentStatus(), ConsentStatus::Required);
    auto form = rig.load();
    ASSERT_TRUE(form);
    std::optional<FormResult> dismissed;
    rig.client->showForm(form, [&](FormResult e) { dismissed = e; });
    rig.run(0.1);
    ASSERT_TRUE(rig.client->formShowing());
    // Points at an overlay that the button press further down removes, so it is read only before
    // that.
    const ScreenOverlay* shown = rig.w->app().overlays().find(SimulatedConsent::kOverlayId);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, "consent");
    EXPECT_EQ(shown->network, SimulatedConsent::kName);
    EXPECT_TRUE(shown->fullScreen);
    EXPECT_EQ(shown->buttons, (std::vector<std::string>{"Accept", "Decline", "Close"}));
    EXPECT_FALSE(rig.w->app().isFocused());
    EXPECT_FALSE(dismissed);

    // The overlay and the status are checked with no frame in between, so the press must take
    // effect within the call. Focus and the dismissal callback are checked only after more frames
    // have run.
    rig.w->app().overlays().press(SimulatedConsent::kOverlayId, SimulatedConsent::kAcceptButton);
    EXPECT_TRUE(rig.w->app().overlays().empty());
    EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Obtained);
    rig.run(0.05);
    EXPECT_TRUE(rig.w->app().isFocused());
    ASSERT_TRUE(dismissed);
    EXPECT_FALSE(*dismissed);
    EXPECT_EQ(rig.client->storedAnswer(), "accepted");
}

// Each block is one run. Its Rig is destroyed at the end of the block, so the next one can learn
// of the answer only from the shared data directory.
TEST(SimulatedConsent, TheAnswerOutlivesTheRunUntilAReset) {
    auto data = test::freshTempDir("consent");
    ConsentSettings s = quick();
    s.inEEA = true;
    {
        Rig rig(s, data);
        rig.update();
        auto form = rig.load();
        rig.client->showForm(form, [](FormResult) {});
        // No frame runs between showForm and this call, so the form must count as on screen as
        // soon as showForm returns.
        EXPECT_TRUE(rig.client->answer(ConsentChoice::Decline));
        EXPECT_FALSE(rig.client->answer(ConsentChoice::Accept));  // nothing on screen any more
    }
    {
        Rig rig(s, data);
        EXPECT_EQ(rig.client->storedAnswer(), "declined");
        rig.update();
        EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Obtained);
        rig.client->reset();
        EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Unknown);
        rig.update();
        EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Required);
    }
    {
        // A third run checks that the reset reached the disk and did not just clear the running
        // client.
        Rig rig(s, data);
        EXPECT_EQ(rig.client->storedAnswer(), "");
    }
    std::filesystem::remove_all(data);
}

// Dismiss is accepted while a form is on screen, hence the true result, but it settles nothing:
// the status stays Required, where Accept and Decline lead to Obtained.
TEST(SimulatedConsent, ClosingTheFormWithoutAChoiceLeavesConsentRequired) {
    ConsentSettings s = quick();
    s.inEEA = true;
    Rig rig(s);
    rig.update();
    rig.client->showForm(rig.load(), [](FormResult) {});
    EXPECT_TRUE(rig.client->answer(ConsentChoice::Dismiss));
    EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Required);
    EXPECT_EQ(rig.client->storedAnswer(), "");
}

TEST(SimulatedConsent, FormsFailBeforeAnUpdateWithoutAFormAndWhenUsedTwice) {
    {
        Rig rig;
        FormResult error;
        EXPECT_FALSE(rig.load(&error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "form unavailable");
    }
    {
        ConsentSettings s = quick();
        s.formAvailable = false;
        Rig rig(s);
        rig.update();
        EXPECT_FALSE(rig.client->isConsentFormAvailable());
        FormResult error;
        rig.load(&error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ConsentErrorCode::kFormUnavailable);
    }
    {
        Rig rig;
        rig.update();
        auto form = rig.load();
        rig.client->showForm(form, [](FormResult) {});
        rig.client->answer(ConsentChoice::Accept);
        std::optional<FormResult> second;
        rig.client->showForm(form, [&](FormResult e) { second = e; });
        rig.run(0.05);
        ASSERT_TRUE(second && *second);
        EXPECT_EQ((*second)->code, ConsentErrorCode::kFormAlreadyUsed);
        EXPECT_TRUE(rig.w->app().overlays().empty());
    }
}

// Each list belongs to one step and gives up one entry per call. The first update takes "Service
// busy" and the second goes through; the first load goes through and the second takes "Internal
// error". Past the end of its list a step works normally.
TEST(SimulatedConsent, ScriptedErrorsFailTheirStepsInTurnAndOfflineUpdatesFail) {
    ConsentSettings s = quick();
    s.updateErrors = {"Service busy", ""};
    s.loadErrors = {"", "Internal error"};
    s.showErrors = {"Activity gone"};
    Rig rig(s);
    FormResult e = rig.update();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "Service busy");
    EXPECT_FALSE(rig.update());
    EXPECT_TRUE(rig.load());
    FormResult loadError;
    EXPECT_FALSE(rig.load(&loadError));
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->message, "Internal error");
    std::optional<FormResult> shown;
    // The load list is used up by now, so this third load yields a form and the error comes from
    // the show step.
    rig.client->showForm(rig.load(), [&](FormResult r) { shown = r; });
    rig.run(0.05);
    ASSERT_TRUE(shown && *shown);
    EXPECT_EQ((*shown)->message, "Activity gone");
    EXPECT_FALSE(rig.client->formShowing());

    rig.w->app().internetReachability = NetworkReachability::NotReachable;
    FormResult offline = rig.update();
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->code, ConsentErrorCode::kNetwork);
}

TEST(SimulatedConsent, ADamagedAnswerFileIsReportedAndCountsAsNoAnswer) {
    auto data = test::freshTempDir("consent");
    // The JSON is cut off before its closing brace. The stream is a temporary that closes at the
    // end of the statement, so the text is on disk before the client is built.
    std::ofstream(data / SimulatedConsent::kStoreFileName) << "{\"answer\": 7";
    ConsentSettings s = quick();
    s.inEEA = true;
    Rig rig(s, data);
    // Counted before any update, so the damage has to be reported while the client is being built,
    // and just once.
    EXPECT_EQ(rig.w.log->count("consent: " + (data / SimulatedConsent::kStoreFileName).string() +
                               " is damaged; the user's answer counts as not given and will be asked again",
                               LogLevel::Error),
              1);
    rig.update();
    EXPECT_EQ(rig.client->consentStatus(), ConsentStatus::Required);
    std::filesystem::remove_all(data);
}

TEST(SimulatedConsent, TheProfileSetsEverySettingAndNamesEachBadKey) {
    ConsentSettings s;
    std::string error;
    ASSERT_TRUE(parseConsentProfile(R"({"geography": "EEA", "deviceId": "ABC123", "formAvailable": false,
        "updateLatency": 2, "loadLatency": 0, "dismissLatency": 0.5, "status": "unknown",
        "errors": {"update": ["x", ""], "show": ["y"]}, "reset": true})",
                                    "p.json", s, error))
        << error;
    EXPECT_TRUE(s.inEEA);
    EXPECT_EQ(s.deviceId, "ABC123");
    EXPECT_FALSE(s.formAvailable);
    EXPECT_EQ(s.updateLatency, 2.0);
    EXPECT_EQ(s.dismissLatency, 0.5);
    EXPECT_EQ(s.forcedStatus, ConsentStatus::Unknown);
    EXPECT_EQ(s.updateErrors, (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(s.showErrors, (std::vector<std::string>{"y"}));
    EXPECT_TRUE(s.reset);

    struct Bad {
        const char* text;
        const char* message;
    };
    const std::vector<Bad> cases = {
        {"[1]", "p.json: the profile must be a JSON object"},
        {"{", "p.json: not valid JSON"},
        {R"({"region": "EEA"})", "p.json: 'region': unknown key"},
        {R"({"geography": "EU"})", "p.json: 'geography': expected \"EEA\" or \"other\""},
        {R"({"deviceId": ""})", "p.json: 'deviceId': expected the device's hashed identifier"},
        {R"({"deviceId": "AB CD"})", "p.json: 'deviceId': expected letters and digits only"},
        {R"({"formAvailable": 1})", "p.json: 'formAvailable': expected true or false"},
        {R"({"updateLatency": -1})", "p.json: 'updateLatency': must be from 0 to 3600 seconds"},
        {R"({"loadLatency": "soon"})", "p.json: 'loadLatency': expected a number of seconds"},
        {R"({"status": "granted"})", "p.json: 'status': expected \"unknown\""},
        {R"({"errors": {"dismiss": []}})", "p.json: 'errors.dismiss': unknown step"},
        {R"({"errors": {"load": "boom"}})", "p.json: 'errors.load': expected an array"},
        {R"({"errors": {"load": [3]}})", "p.json: 'errors.load': expected error texts"},
        {R"({"reset": "yes"})", "p.json: 'reset': expected true or false"},
    };
    for (const Bad& b : cases) {
        ConsentSettings kept;
        kept.loadLatency = 9.0;
        std::string why;
        EXPECT_FALSE(parseConsentProfile(b.text, "p.json", kept, why)) << b.text;
        // rfind with position 0 can match only at the start, which makes this a prefix test: the
        // parser may add detail after the expected text.
        EXPECT_EQ(why.rfind(b.message, 0), 0u) << b.text << " said: " << why;
        EXPECT_EQ(kept.loadLatency, 9.0) << "a bad profile changes nothing";
    }
}

}  // namespace
}  // namespace sky
