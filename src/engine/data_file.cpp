/*
 * Turns a file on disk into text, then into JSON, then into range-checked numbers, and answers bad
 * input with false. readJsonFile chains the first two stages: readDataFile fills a string within a
 * byte limit, and parseJson measures the nesting before the library sees the text. jsonFloat and
 * jsonInt narrow a value already parsed and give no message, so their caller words the error.
 */
#include "engine/data_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sky {
namespace {

// Drops the library's "[json.exception.parse_error.101] " prefix.
std::string jsonMessage(const char* what) {
    std::string text = what;
    if (text.starts_with("[json.exception.")) {
        // The first "] " ends the prefix, so "[json.exception.type_error.302] bad" becomes "bad";
        // without that mark the text is kept whole.
        const size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

// Depth of arrays and objects, outside strings; stops as soon as `limit` is passed.
bool deeperThan(std::string_view text, int limit, size_t& where) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, the text [[[ passes it at the third bracket: depth becomes 3 and
            // where is 2, the byte offset.
            if (++depth > limit) {
                where = i;
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

bool readDataFile(const std::filesystem::path& file, std::string& out, std::string& error, size_t maxBytes) {
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Type and size come from the open descriptor, not from the path, so they describe the same
    // file that is read below.
    if (::fstat(fd, &st) != 0) {
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file.string() + ": is not a regular file";
        return false;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        error = file.string() + ": is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out.clear();
    out.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            // The buffer may reach maxBytes + 1, and that one extra byte proves the file too
            // large. With a limit of 100 and a file that grew from 90 to 150 bytes, the buffer
            // goes from 90 to 101, fills up, and the loop stops with got at 101.
            if (out.size() > maxBytes) break;
            out.resize(std::min(maxBytes + 1, out.size() + 4096));  // the file may have grown
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (got > maxBytes) {
        error = file.string() + ": is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out.resize(got);
    return true;
}

bool parseJson(std::string_view text, Json& out, std::string& error, int maxDepth) {
    size_t where = 0;
    if (deeperThan(text, maxDepth, where)) {
        error = "not valid JSON: arrays and objects are nested more than " + std::to_string(maxDepth) +
                " deep (at byte " + std::to_string(where) + ")";
        return false;
    }
    try {
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // parse errors and numbers out of range alike
        error = "not valid JSON: " + jsonMessage(e.what());
        return false;
    }
    return true;
}

bool readJsonFile(const std::filesystem::path& file, Json& out, std::string& error, size_t maxBytes, int maxDepth) {
    std::string text;
    if (!readDataFile(file, text, error, maxBytes)) return false;
    if (!parseJson(text, out, error, maxDepth)) {
        // readDataFile names the file in its own errors and parseJson does not, so the name is
        // added here.
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool jsonFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool jsonInt(const Json& j, int& out) {
    // The unsigned case goes first because a value beyond int64_t would turn negative if read as
    // signed. 3000000000 is stored unsigned and is refused here against 2147483647.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
        out = int(j.get<uint64_t>());
        return true;
    }
    if (!j.is_number_integer()) return false;
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}

bool fileExists(const std::filesystem::path& file, std::string& error) {
    error.clear();
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return exists;
}

}  // namespace sky
