/*
 * Asks for the user's consent as a chain of asynchronous steps. Creating the component requests
 * the consent information; if a form is available it is loaded, shown when the status calls for
 * it, and loaded again after it is dismissed, until a pass shows none. Each client answer goes
 * through onMainThread, so the On... methods run in a later dispatch. The static running names the
 * component whose chain is under way, so a path that ends the chain has to call done().
 */
#include "game/analytics/gdprs.h"

#include "clients/clients.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/analytics/logging.h"
#include "game/state/saved_settings.h"

namespace sky {

namespace {

// Runs `work` on this component in the main thread's next dispatch, if it still lives.
template <class Work>
auto onMainThread(GDPRS& self, Work work) {
    // The arguments are copied into the posted task, so they may outlive the client's callback.
    // The Ref is only looked into once the task runs, and a destroyed component simply drops the
    // answer.
    return [world = &self.world(), ref = Ref<GDPRS>(&self), work = std::move(work)](auto&&... args) {
        world->dispatcher().post([ref, work, args...]() mutable {
            if (GDPRS* live = ref.get()) work(*live, std::move(args)...);
        });
    };
}

void logError(const char* step, const FormError& error) {
    Logging::Log(step);
    if (World* w = World::current()) w->log().error(describe(error));
}

}  // namespace

void GDPRS::done() {
    // Another component may have taken over running since; its chain must not be marked as
    // finished.
    if (running.get() == this) running = nullptr;
}

void GDPRS::onCreate() {
    instance = this;
    GetGDPR_Consent();
}

void GDPRS::GetGDPR_Consent() {
    ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.debug.geography = DebugGeography::EEA;
    request.debug.testDeviceHashedIds = {TestDeviceHashedId};
    ConsentClient* client = consentClient();
    if (!client) {
        Logging::Log("GDPRS: no consent client installed; the consent form is not asked for");
        return;
    }
    Logging::Log("Call ConsentInfoUpdate");
    // Raised only once a client is known to exist, so the early return above leaves nothing to
    // undo.
    running = this;
    client->requestConsentInfoUpdate(
        request, onMainThread(*this, [](GDPRS& self, FormResult error) { self.OnConsentInfoUpdated(error); }));
}

void GDPRS::OnConsentInfoUpdated(FormResult error) {
    if (error) {
        Logging::Log("Error On OnConsentInfoUpdated");
        Logging::Log(describe(*error));
        world().log().error(describe(*error));
        done();
        return;
    }
    Logging::Log("OnConsentInfoUpdated run");
    ConsentClient* client = consentClient();
    if (client && client->isConsentFormAvailable()) LoadConsentForm();
    else done();
}

void GDPRS::LoadConsentForm() {
    Logging::Log("OnLoading call ConsentForm");
    ConsentClient* client = consentClient();
    if (!client) return done();
    running = this;
    client->loadForm(onMainThread(*this, [](GDPRS& self, std::shared_ptr<ConsentForm> form, FormResult error) {
        self.OnLoadConsentForm(std::move(form), error);
    }));
}

void GDPRS::LoadConsentForm_Manually() {
    ConsentClient* client = consentClient();
    if (client && client->isConsentFormAvailable()) LoadConsentForm();
}

void GDPRS::showForm() {
    if (ConsentClient* client = consentClient()) {
        // Set before the call so that OnLoadConsentForm, still on the stack, sees it at its end.
        // The answer is posted, so OnShowForm cannot clear it first.
        formShown_ = true;
        client->showForm(_consentForm,
                         onMainThread(*this, [](GDPRS& self, FormResult error) { self.OnShowForm(error); }));
    }
}

void GDPRS::OnLoadConsentForm(std::shared_ptr<ConsentForm> form, FormResult error) {
    if (error) {
        logError("Error On OnLoadConsentForm", *error);
        done();
        return;
    }
    Logging::Log("OnLoadConsentForm run");
    _consentForm = std::move(form);
    ConsentClient* client = consentClient();
    if (!client) return done();
    KeyValueStore& store = world().store();
    // Four tests, each reading the state afresh.
    if (client->consentStatus() == ConsentStatus::Required) {
        showForm();
        // Also keeps the Obtained test below from showing a second form in this pass, should the
        // status have changed meanwhile.
        saved::GDPRConsentAd.set(store, 1);  // at once, without waiting for the answer
    }
    if (client->consentStatus() == ConsentStatus::Obtained) {
        // After a form shown for Required, the store already holds 1, so the reload skips this and
        // the chain ends. With 0 stored, the form is shown once even though consent is already
        // obtained.
        if (saved::GDPRConsentAd.get(store) == 0) {
            saved::GDPRConsentAd.set(store, 1);
            showForm();
        }
        Logging::Log(" Consent Obtained ///");
    }
    if (client->consentStatus() == ConsentStatus::NotRequired) saved::GDPRConsentAd.set(store, 1);
    if (client->consentStatus() == ConsentStatus::Unknown) Logging::Log("Error On Geting Consent Unknown");
    if (!formShown_) done();  // else the step goes on until the form is answered
}

void GDPRS::OnShowForm(FormResult error) {
    formShown_ = false;  // dismissed (or never shown)
    if (error) {
        logError("Error On OnShowForm", *error);
        done();
        return;
    }
    Logging::Log("OnShowForm run");
    // Loads afresh so the new status is judged: still Required shows the form again, while
    // Obtained with 1 stored shows nothing and finishes.
    LoadConsentForm();
}

}  // namespace sky
