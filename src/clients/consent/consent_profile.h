#pragma once
// How the simulated consent client behaves: where the device is, its hashed identifier,
// whether the app has a form, latencies, a forced consent state, and scripted errors. The
// defaults are a device outside the EEA with a form set up; a profile file changes any.
//
// Profile file (JSON object; every key optional):
//   "geography": "EEA" | "other",      where the device is
//   "deviceId": "0F1E...",             this device's hashed identifier: when the request
//                                      lists it as a test device, its debug geography
//                                      counts instead of "geography"
//   "formAvailable": true,             the app has a consent form set up
//   "updateLatency": 0.5,              seconds until an update answers
//   "loadLatency": 0.5,                seconds until a form load answers
//   "dismissLatency": 0,               seconds from the user's answer to the dismissal call
//   "status": "unknown" | "notRequired" | "required" | "obtained",
//                                      the state every update reports, whatever the
//                                      geography and the stored answer say
//   "errors": {"update": ["Network timeout", ""], "load": [...], "show": [...]}
//                                      answers of the next calls of each step: a text
//                                      fails the call with it, "" lets it succeed
//   "reset": false                     forget the stored answer at start
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clients/consent/consent_client.h"

namespace sky {

struct ConsentSettings {
    bool inEEA = false;
    std::string deviceId = "5C0D1E2F3A4B5C6D7E8F90A1B2C3D4E5";
    bool formAvailable = true;
    double updateLatency = 0.5;
    double loadLatency = 0.5;
    double dismissLatency = 0.0;
    std::optional<ConsentStatus> forcedStatus;
    std::vector<std::string> updateErrors, loadErrors, showErrors;
    bool reset = false;
};

// The profile's name of a state: "unknown", "notRequired", "required", "obtained".
const char* consentStatusKey(ConsentStatus status);

// Reads `file` into `settings`. On any problem returns false, leaves `settings` as it was
// and says in `error` what is wrong, naming the key.
bool loadConsentProfile(const std::filesystem::path& file, ConsentSettings& settings, std::string& error);
bool parseConsentProfile(const std::string& text, const std::string& source, ConsentSettings& settings,
                         std::string& error);

}  // namespace sky
