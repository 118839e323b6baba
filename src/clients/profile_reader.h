#pragma once
// What the simulated clients' JSON profiles have in common: reading the file, and checked
// values of a key (numbers, seconds, shares, flags), each problem naming its key (a
// reader that goes on after one lists them all, joined by "; ").
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace sky {

class ProfileReaderBase {
public:
    using Json = nlohmann::json;
    explicit ProfileReaderBase(std::string& problem) : problem_(problem) {}

protected:
    bool fail(const std::string& key, const std::string& what);
    bool number(const std::string& key, const Json& v, double& out);
    bool seconds(const std::string& key, const Json& v, double& out, bool positive);
    bool share(const std::string& key, const Json& v, double& out);
    bool flag(const std::string& key, const Json& v, bool& out);

    std::string& problem_;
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
