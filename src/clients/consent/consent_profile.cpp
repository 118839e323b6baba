/*
 * Turns a JSON profile into ConsentSettings. Text from a file or a caller ends up in
 * parseConsentProfile, which runs ProfileReader over it; the reader sends each top-level key to a
 * handler that checks the value and stores it. The first problem stops the reading and leaves a
 * message naming the key.
 */
#include "clients/consent/consent_profile.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "clients/profile_reader.h"

namespace sky {

namespace {

using Json = nlohmann::json;

// The states that status() tries in turn. A new ConsentStatus value has to be added here and in
// consentStatusKey, or a profile cannot force it.
constexpr ConsentStatus kStatuses[] = {ConsentStatus::Unknown, ConsentStatus::NotRequired, ConsentStatus::Required,
                                       ConsentStatus::Obtained};

// Writes each value into the referenced settings as soon as it passes, so a failure at a later key
// leaves earlier ones already stored in that object. Keeping a caller's settings unchanged on
// failure is therefore up to the code that hands the object in.
class ProfileReader {
public:
    ProfileReader(ConsentSettings& s, std::string& problem) : s_(s), problem_(problem) {}

    bool read(const Json& root) {
        if (!root.is_object()) return fail("", "the profile must be a JSON object");
        const std::map<std::string, std::function<bool(const Json&)>> keys = {
            {"geography", [&](const Json& v) { return geography(v); }},
            {"deviceId", [&](const Json& v) { return deviceId(v); }},
            {"formAvailable", [&](const Json& v) { return flag("formAvailable", v, s_.formAvailable); }},
            {"updateLatency", [&](const Json& v) { return seconds("updateLatency", v, s_.updateLatency); }},
            {"loadLatency", [&](const Json& v) { return seconds("loadLatency", v, s_.loadLatency); }},
            {"dismissLatency", [&](const Json& v) { return seconds("dismissLatency", v, s_.dismissLatency); }},
            {"status", [&](const Json& v) { return status(v); }},
            {"errors", [&](const Json& v) { return errors(v); }},
            {"reset", [&](const Json& v) { return flag("reset", v, s_.reset); }},
        };
        for (auto it = root.begin(); it != root.end(); ++it) {
            auto known = keys.find(it.key());
            // An unknown key is an error, so a misspelled "updateLatancy" is reported rather than
            // leaving the default silently in force.
            if (known == keys.end()) return fail(it.key(), "unknown key");
            if (!known->second(it.value())) return false;
        }
        return true;
    }

private:
    // Returns false in every case, so a handler can report and leave in one statement. For
    // example, fail("color", "unknown key") sets the problem to "'color': unknown key"; an empty
    // key leaves out the prefix.
    bool fail(const std::string& key, const std::string& what) {
        problem_ = key.empty() ? what : "'" + key + "': " + what;
        return false;
    }
    bool flag(const std::string& key, const Json& v, bool& out) {
        if (!v.is_boolean()) return fail(key, "expected true or false, got " + v.dump());
        out = v.get<bool>();
        return true;
    }
    bool seconds(const std::string& key, const Json& v, double& out) {
        if (!v.is_number()) return fail(key, "expected a number of seconds, got " + v.dump());
        const double d = v.get<double>();
        // Both ends are allowed: 0 and 3600 pass, -0.1 and 3600.5 fail.
        if (!std::isfinite(d) || d < 0.0 || d > 3600.0)
            return fail(key, "must be from 0 to 3600 seconds, got " + v.dump());
        out = d;
        return true;
    }
    bool geography(const Json& v) {
        if (v.is_string() && (v.get<std::string>() == "EEA" || v.get<std::string>() == "other")) {
            s_.inEEA = v.get<std::string>() == "EEA";
            return true;
        }
        return fail("geography", "expected \"EEA\" or \"other\", got " + v.dump());
    }
    bool deviceId(const Json& v) {
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 64)
            return fail("deviceId", "expected the device's hashed identifier (1 to 64 characters), got " + v.dump());
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char holding a non-ASCII byte may have.
        for (char c : v.get<std::string>())
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return fail("deviceId", "expected letters and digits only, got " + v.dump());
        s_.deviceId = v.get<std::string>();
        return true;
    }
    // Compares with the same texts that consentStatusKey returns, so case counts: "notRequired"
    // passes and "NotRequired" does not.
    bool status(const Json& v) {
        for (ConsentStatus st : kStatuses)
            if (v.is_string() && v.get<std::string>() == consentStatusKey(st)) {
                s_.forcedStatus = st;
                return true;
            }
        return fail("status", "expected \"unknown\", \"notRequired\", \"required\" or \"obtained\", got " + v.dump());
    }
    bool errors(const Json& v) {
        if (!v.is_object()) return fail("errors", "expected an object of update, load and show lists");
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "errors." + it.key();
            std::vector<std::string>* list = it.key() == "update" ? &s_.updateErrors
                                             : it.key() == "load" ? &s_.loadErrors
                                             : it.key() == "show" ? &s_.showErrors
                                                                  : nullptr;
            if (!list) return fail(key, "unknown step (update, load or show)");
            if (!it.value().is_array()) return fail(key, "expected an array of error texts (\"\" succeeds)");
            // Collected apart and assigned only once every text has passed, so a bad entry leaves
            // that step's list as it was. The new list replaces the old one. With ["Network
            // timeout", ""] the first call of the step fails with that text and the second is let
            // through.
            std::vector<std::string> texts;
            for (const Json& e : it.value()) {
                if (!e.is_string() || e.get<std::string>().size() > 200)
                    return fail(key, "expected error texts of at most 200 characters, got " + e.dump());
                texts.push_back(e.get<std::string>());
            }
            *list = std::move(texts);
        }
        return true;
    }

    ConsentSettings& s_;
    std::string& problem_;
};

}  // namespace

// These spellings are the profile format, apart from the upper-case names that consentStatusName
// gives; changing one breaks existing profiles.
const char* consentStatusKey(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::NotRequired: return "notRequired";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::Obtained: return "obtained";
    }
    return "";
}

bool parseConsentProfile(const std::string& text, const std::string& source, ConsentSettings& settings,
                         std::string& error) {
    return parseProfileInto<ProfileReader>(text, source, settings, error);
}

bool loadConsentProfile(const std::filesystem::path& file, ConsentSettings& settings, std::string& error) {
    // The source name passes through to the parser so that its messages can say which profile is
    // meant.
    return readProfileFile(file, error, [&](const std::string& text, const std::string& source, std::string& e) {
        return parseConsentProfile(text, source, settings, e);
    });
}

}  // namespace sky
