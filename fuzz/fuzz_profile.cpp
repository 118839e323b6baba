// libFuzzer target: a profile of the simulated ad mediation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clients/mediation/mediation_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sky::MediationSettings settings;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool read = sky::parseMediationProfile(text, "fuzzed", settings, error);
    if (!read && error.empty()) __builtin_trap();  // a refusal says why
    if (read && (settings.fillRate < 0.0 || settings.fillRate > 1.0 || settings.revenueMin > settings.revenueMax))
        __builtin_trap();
    return 0;
}
