#pragma once
// Reading the small data files the game is handed: scenes, templates, build lists, input
// scripts, client profiles. One place decides what a data file may be, so every reader
// refuses the same bad input the same way, with a message and never by aborting:
//  - only a regular file is read (a device such as /dev/zero, a FIFO or a folder is refused
//    at once, without blocking), and only up to a size limit;
//  - JSON is parsed without exceptions escaping: syntax errors, numbers a double cannot
//    hold (1e999) and nesting deeper than a limit are all a `false` with a message.
//
// Only the JSON library's forward declarations are seen here; a reader includes
// <nlohmann/json.hpp> itself. A new profile reader needs one call:
//     Json root;
//     std::string error;
//     if (!readJsonFile(file, root, error)) { /* error: "FILE: why" */ }
#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace sky {

using Json = nlohmann::json;

constexpr size_t kMaxDataFileBytes = size_t{16} << 20;  // far above any scene or profile we ship
constexpr int kMaxJsonDepth = 256;                       // arrays and objects inside each other

// Reads `file` whole into `out`. False, with `error` naming the file and the reason, when it
// cannot be opened, is not a regular file, or holds more than `maxBytes`.
bool readDataFile(const std::filesystem::path& file, std::string& out, std::string& error,
                  size_t maxBytes = kMaxDataFileBytes);

// Parses JSON text. False, with `error` saying what and where ("not valid JSON: ..."),
// for bad syntax, a number out of a double's range, or nesting deeper than `maxDepth`.
bool parseJson(std::string_view text, Json& out, std::string& error, int maxDepth = kMaxJsonDepth);

// readDataFile then parseJson; `error` starts with the file name.
bool readJsonFile(const std::filesystem::path& file, Json& out, std::string& error,
                  size_t maxBytes = kMaxDataFileBytes, int maxDepth = kMaxJsonDepth);

// A JSON number as a float. False when `j` is not a number or is beyond a float's range
// (1e39 would otherwise become infinity).
bool jsonFloat(const Json& j, float& out);
// A JSON number as an int; false for fractions and values beyond an int's range.
bool jsonInt(const Json& j, int& out);

// Whether `file` exists, without throwing: a name too long for the file system or any
// other failure of the look-up is `false` with the reason in `error` (empty when the file
// is simply absent).
bool fileExists(const std::filesystem::path& file, std::string& error);

}  // namespace sky
