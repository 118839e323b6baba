/*
 * Turns the JSON text of a consent profile into ConsentSettings. Loading a file ends in the same
 * parse as a string, and that parse runs a ProfileReader over the JSON. The reader's table ties a
 * key either straight to a settings member or to a method that checks the value before storing it.
 * A refused value is reported through fail with its key, what was expected and, in most cases,
 * what was found.
 */
#include "clients/consent/consent_profile.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "clients/profile_reader.h"

namespace sky {

namespace {

using Json = nlohmann::json;

// The states a profile can force: status() searches this list, so a state left out is refused even
// if consentStatusKey has a name for it.
constexpr ConsentStatus kStatuses[] = {ConsentStatus::Unknown, ConsentStatus::NotRequired, ConsentStatus::Required,
                                       ConsentStatus::Obtained};

// Values go straight into s_ as they are accepted, so one stored earlier stays there when a later
// one fails. Leaving the caller's settings unchanged on failure is therefore not ensured by this
// class itself.
class ProfileReader : ProfileReaderBase {
public:
    ProfileReader(ConsentSettings& s, std::string& problem) : ProfileReaderBase(problem), s_(s) {}

    bool read(const Json& root) {
        using S = ConsentSettings;
        using Key = ProfileKey<ProfileReader, S>;
        static const Key keys[] = {
            Key::own("geography", &ProfileReader::geography),
            Key::own("deviceId", &ProfileReader::deviceId),
            Key::flag("formAvailable", &S::formAvailable),
            Key::secondsUpToAnHour("updateLatency", &S::updateLatency),
            Key::secondsUpToAnHour("loadLatency", &S::loadLatency),
            Key::secondsUpToAnHour("dismissLatency", &S::dismissLatency),
            Key::own("status", &ProfileReader::status),
            Key::own("errors", &ProfileReader::errors),
            Key::flag("reset", &S::reset),
        };
        return readKeys(*this, s_, root, keys, false);
    }

private:
    bool geography(const Json& v) {
        if (v.is_string() && (v.get<std::string>() == "EEA" || v.get<std::string>() == "other")) {
            s_.inEEA = v.get<std::string>() == "EEA";
            return true;
        }
        return fail("geography", "expected \"EEA\" or \"other\", got " + v.dump());
    }
    bool deviceId(const Json& v) {
        // The type is tested first because get<std::string>() throws on a value that is not a
        // string. The length counts bytes: 64 pass, 65 are refused.
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 64)
            return fail("deviceId", "expected the device's hashed identifier (1 to 64 characters), got " + v.dump());
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        for (char c : v.get<std::string>())
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return fail("deviceId", "expected letters and digits only, got " + v.dump());
        s_.deviceId = v.get<std::string>();
        return true;
    }
    bool status(const Json& v) {
        // Matches against consentStatusKey, so reading and naming share one spelling. The
        // comparison is case-sensitive: "required" sets the state, "Required" fails, and a value
        // that is not a string matches nothing and fails too.
        for (ConsentStatus st : kStatuses)
            if (v.is_string() && v.get<std::string>() == consentStatusKey(st)) {
                s_.forcedStatus = st;
                return true;
            }
        return fail("status", "expected \"unknown\", \"notRequired\", \"required\" or \"obtained\", got " + v.dump());
    }
    bool errors(const Json& v) {
        if (!v.is_object()) return fail("errors", "expected an object of update, load and show lists");
        // A step the object does not mention keeps the list it had, while one that is present has
        // its list replaced whole, so "load": [] empties it.
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = "errors." + it.key();
            std::vector<std::string>* list = it.key() == "update" ? &s_.updateErrors
                                             : it.key() == "load" ? &s_.loadErrors
                                             : it.key() == "show" ? &s_.showErrors
                                                                  : nullptr;
            if (!list) return fail(key, "unknown step (update, load or show)");
            if (!it.value().is_array()) return fail(key, "expected an array of error texts (\"\" succeeds)");
            // Texts are gathered here first, so a bad entry leaves this step's list as it was:
            // with ["Timeout", 5] the 5 fails the key and "Timeout" is not stored.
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
};

}  // namespace

const char* consentStatusKey(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::NotRequired: return "notRequired";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::Obtained: return "obtained";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

bool parseConsentProfile(const std::string& text, const std::string& source, ConsentSettings& settings,
                         std::string& error) {
    return parseProfileInto<ProfileReader>(text, source, settings, error);
}

bool loadConsentProfile(const std::filesystem::path& file, ConsentSettings& settings, std::string& error) {
    // The lambda supplies the settings, which readProfileFile is not given; they are captured by
    // reference, so the parse writes to the caller's object.
    return readProfileFile(file, error, [&](const std::string& text, const std::string& source, std::string& e) {
        return parseConsentProfile(text, source, settings, e);
    });
}

}  // namespace sky
