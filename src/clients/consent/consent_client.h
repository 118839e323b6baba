#pragma once
// The ad-consent service as the game talks to it: a consent-information update with a
// request, whether a form is available, the consent state, and a form that is loaded and
// then shown. Completion callbacks may run on the client's own thread: a caller that
// touches game state hands its work to the main thread itself. Calls are made from the
// main thread. The simulated client (simulated_consent.h) behaves as the service
// documents; a device binding would be another.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sky {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* consentStatusName(ConsentStatus status);

// Where test devices pretend to be (honoured only for the listed test devices).
enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings debug;
};

struct FormError {
    int code = 0;
    std::string message;
};
using FormResult = std::optional<FormError>;  // none: success

namespace ConsentErrorCode {
inline constexpr int kInternal = 1;
inline constexpr int kNetwork = 2;
inline constexpr int kFormUnavailable = 3;
inline constexpr int kFormAlreadyUsed = 4;
inline constexpr int kFormAlreadyShowing = 5;
}  // namespace ConsentErrorCode

// "code N: message", the form in which errors are written to the log.
std::string describe(const FormError& error);

// A loaded form; it can be shown once.
class ConsentForm {
public:
    virtual ~ConsentForm() = default;
};

class ConsentClient {
public:
    using UpdateDone = std::function<void(FormResult)>;
    using LoadDone = std::function<void(std::shared_ptr<ConsentForm>, FormResult)>;
    using Dismissed = std::function<void(FormResult)>;

    virtual ~ConsentClient() = default;
    virtual std::string name() const = 0;
    // Asks the service whether this user must consent; `done` runs when it answers.
    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& request, UpdateDone done) = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void loadForm(LoadDone done) = 0;
    // Shows a loaded form; `dismissed` runs when the user has closed it.
    virtual void showForm(const std::shared_ptr<ConsentForm>& form, Dismissed dismissed) = 0;
    // Forgets the user's answer (and the state of the last update).
    virtual void reset() = 0;
};

}  // namespace sky
