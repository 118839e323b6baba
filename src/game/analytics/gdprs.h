#pragma once
// The consent step: asks the consent client whether this user must consent to ads and,
// when the client says so, shows its form. It runs by itself when its object is created,
// and the menu's consent button runs it again. "GDPRConsentAd" records that the form was
// presented (or not needed); the user's answer itself is kept by the client.
//
// The client answers from its own thread; each answer is handed to the main thread
// through the world's dispatcher, where the handlers below run, so the store, the log and
// the next request are touched on the main thread alone.
#include <memory>
#include <string>

#include "clients/consent/consent_client.h"
#include "engine/component.h"

namespace sky {

class GDPRS : public Component {
public:
    // The most recently created consent step; never cleared.
    static inline Ref<GDPRS> instance;

    // Scene setting: the hashed identifier of the development device that gets the debug
    // geography (32 upper-case hexadecimal digits).
    std::string TestDeviceHashedId = "A3F1C9E27B4D08561E9F2C7A5B3D1E04";

    std::shared_ptr<ConsentForm> _consentForm;  // the form most recently loaded

    void LoadConsentForm();
    void LoadConsentForm_Manually();
    void OnConsentInfoUpdated(FormResult error);
    void OnLoadConsentForm(std::shared_ptr<ConsentForm> form, FormResult error);
    void OnShowForm(FormResult error);

    // The consent step that is under way: the update asked for and not yet answered, a
    // form loading, or a form on screen and not yet answered. Empty once the step is done
    // (or its component gone). Full-screen ads wait on it (ads::consentHoldsFullScreenAds).
    static inline Ref<GDPRS> running;
    static bool consentStepUnderWay() { return running.get() != nullptr; }
    // The step under way has its form on screen, not yet answered.
    static bool consentFormUp() {
        const GDPRS* step = running.get();
        return step && step->formShown_;
    }

    static void resetClassFlags() {
        instance = nullptr;
        running = nullptr;
    }

protected:
    void onCreate() override;

private:
    void GetGDPR_Consent();
    void showForm();
    void done();  // the step ends: no form on screen, no answer awaited
    bool formShown_ = false;  // a form was asked to show and is not dismissed yet
};

}  // namespace sky
