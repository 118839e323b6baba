/*
 * Turns JSON profile text into checked settings values, and whatever is wrong with it into one
 * readable message. File text goes to the caller's `parse`; parseProfileText makes a JSON root of
 * such text and hands it to `read`. The value checks either store a result and return true, or add
 * to the shared `problem_` and return false.
 */
#include "clients/profile_reader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/data_file.h"

namespace sky {

// Returns false in every case, so a check can record its problem and give up in one statement. An
// empty key means the problem concerns the whole profile.
bool ProfileReaderBase::fail(const std::string& key, const std::string& what) {
    if (!problem_.empty()) problem_ += "; ";
    problem_ += key.empty() ? what : "'" + key + "': " + what;
    return false;
}

bool ProfileReaderBase::number(const std::string& key, const Json& v, double& out) {
    if (!v.is_number()) return fail(key, "expected a number, got " + v.dump());
    out = v.get<double>();
    if (!std::isfinite(out)) return fail(key, "expected a finite number");
    return true;
}

// Reads into a local so that a refused value leaves `out` as it was. Zero passes unless `positive`
// is set.
bool ProfileReaderBase::seconds(const std::string& key, const Json& v, double& out, bool positive) {
    double d = 0.0;
    if (!number(key, v, d)) return false;
    if (positive ? d <= 0.0 : d < 0.0)
        return fail(key, std::string(positive ? "must be more than 0" : "must not be negative") + " seconds, got " +
                             v.dump());
    out = d;
    return true;
}

// Both ends are allowed: 3600 passes, 3600.5 is refused.
bool ProfileReaderBase::secondsUpToAnHour(const std::string& key, const Json& v, double& out) {
    if (!v.is_number()) return fail(key, "expected a number of seconds, got " + v.dump());
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0.0 || d > 3600.0) return fail(key, "must be from 0 to 3600 seconds, got " + v.dump());
    out = d;
    return true;
}

bool ProfileReaderBase::share(const std::string& key, const Json& v, double& out) {
    double d = 0.0;
    if (!number(key, v, d)) return false;
    if (d < 0.0 || d > 1.0) return fail(key, "must be from 0 to 1, got " + v.dump());
    out = d;
    return true;
}

// No conversion from numbers or strings: 1 and "true" are refused.
bool ProfileReaderBase::flag(const std::string& key, const Json& v, bool& out) {
    if (!v.is_boolean()) return fail(key, "expected true or false, got " + v.dump());
    out = v.get<bool>();
    return true;
}

bool parseProfileText(const std::string& text, const std::string& source, std::string& error,
                      const std::function<bool(const nlohmann::json&, std::string& problem)>& read) {
    nlohmann::json root;
    if (!parseJson(text, root, error)) {
        error = source + ": " + error;
        return false;
    }
    std::string problem;
    if (!read(root, problem)) {
        error = source + ": " + problem;
        return false;
    }
    return true;
}

// When reading fails, `parse` is not called; otherwise the path serves as the source name.
bool readProfileFile(const std::filesystem::path& file, std::string& error,
                     const std::function<bool(const std::string&, const std::string&, std::string&)>& parse) {
    std::string text;
    if (!readDataFile(file, text, error)) return false;
    return parse(text, file.string(), error);
}

}  // namespace sky
