#pragma once
// What the simulated clients' JSON profiles have in common: reading the file, and checked
// values of a key (numbers, seconds, shares, flags), each problem naming its key (a
// reader that goes on after one lists them all, joined by "; ").
#include <filesystem>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace sky {

// One key of a profile, named once: how its value is checked and the member of the
// settings `S` it goes to, or the reader's own function for a value of its own shape.
template <class Reader, class S>
struct ProfileKey {
    enum class Kind { Seconds, PositiveSeconds, SecondsUpToAnHour, Share, Flag, Own };
    const char* name;
    Kind kind;
    double S::*number = nullptr;
    bool S::*truth = nullptr;
    bool (Reader::*ownRead)(const nlohmann::json&) = nullptr;

    // Seconds, 0 or more; more than 0; from 0 to 3600.
    static ProfileKey seconds(const char* n, double S::*m) { return {n, Kind::Seconds, m}; }
    static ProfileKey positiveSeconds(const char* n, double S::*m) { return {n, Kind::PositiveSeconds, m}; }
    static ProfileKey secondsUpToAnHour(const char* n, double S::*m) { return {n, Kind::SecondsUpToAnHour, m}; }
    // A share from 0 to 1.
    static ProfileKey share(const char* n, double S::*m) { return {n, Kind::Share, m}; }
    static ProfileKey flag(const char* n, bool S::*m) { return {n, Kind::Flag, nullptr, m}; }
    static ProfileKey own(const char* n, bool (Reader::*read)(const nlohmann::json&)) {
        return {n, Kind::Own, nullptr, nullptr, read};
    }
};

class ProfileReaderBase {
public:
    using Json = nlohmann::json;
    explicit ProfileReaderBase(std::string& problem) : problem_(problem) {}

protected:
    bool fail(const std::string& key, const std::string& what);
    bool number(const std::string& key, const Json& v, double& out);
    bool seconds(const std::string& key, const Json& v, double& out, bool positive);
    bool secondsUpToAnHour(const std::string& key, const Json& v, double& out);
    bool share(const std::string& key, const Json& v, double& out);
    bool flag(const std::string& key, const Json& v, bool& out);

    // Reads every key of the object `root` into `settings` by the table `keys`; a key not in
    // it is "unknown key". The first problem stops the reading, or with `everyKey` each key
    // is read and every problem listed.
    template <class Reader, class S, size_t N>
    bool readKeys(Reader& reader, S& settings, const Json& root, const ProfileKey<Reader, S> (&keys)[N],
                  bool everyKey) {
        if (!root.is_object()) return fail("", "the profile must be a JSON object");
        bool ok = true;
        for (auto it = root.begin(); it != root.end(); ++it) {
            const ProfileKey<Reader, S>* key = nullptr;
            for (const auto& k : keys)
                if (it.key() == k.name) key = &k;
            ok = (key ? readKey(reader, settings, *key, it.value()) : fail(it.key(), "unknown key")) && ok;
            if (!ok && !everyKey) return false;
        }
        return ok;
    }

    std::string& problem_;

private:
    template <class Reader, class S>
    bool readKey(Reader& reader, S& settings, const ProfileKey<Reader, S>& key, const Json& v) {
        using Kind = typename ProfileKey<Reader, S>::Kind;
        switch (key.kind) {
            case Kind::Seconds: return seconds(key.name, v, settings.*key.number, false);
            case Kind::PositiveSeconds: return seconds(key.name, v, settings.*key.number, true);
            case Kind::SecondsUpToAnHour: return secondsUpToAnHour(key.name, v, settings.*key.number);
            case Kind::Share: return share(key.name, v, settings.*key.number);
            case Kind::Flag: return flag(key.name, v, settings.*key.truth);
            case Kind::Own: return (reader.*key.ownRead)(v);
        }
        return false;
    }
};

// Parses `text` as JSON and hands it to `read`, which says what is wrong in its argument;
// a problem becomes "`source`: problem" in `error`.
bool parseProfileText(const std::string& text, const std::string& source, std::string& error,
                      const std::function<bool(const nlohmann::json&, std::string& problem)>& read);
// Parses `text` into a copy of `settings` with `Reader(copy, problem).read(root)`, and keeps
// the copy only when every key was sound: a bad profile changes nothing.
template <class Reader, class Settings>
bool parseProfileInto(const std::string& text, const std::string& source, Settings& settings, std::string& error) {
    Settings read = settings;
    if (!parseProfileText(text, source, error,
                          [&](const nlohmann::json& root, std::string& problem) { return Reader(read, problem).read(root); }))
        return false;
    settings = std::move(read);
    return true;
}
// Reads `file`, then as parseProfileText.
bool readProfileFile(const std::filesystem::path& file, std::string& error,
                     const std::function<bool(const std::string& text, const std::string& source, std::string& error)>& parse);

}  // namespace sky
