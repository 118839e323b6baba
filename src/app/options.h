#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sky {

struct Options {
    bool help = false;                  // --help: print what the options do and exit 0
    bool headless = false;
    std::string scene;                  // name or file; empty: build index 0
    std::optional<double> seconds;      // unscaled game time to run, then exit 0
    std::filesystem::path dataDir;      // empty: the user's data folder
    std::filesystem::path contentDir;   // empty: the shipped content
    std::filesystem::path script;
    std::filesystem::path dump;
    std::filesystem::path adsProfile;   // the simulated ad mediation's settings
    std::filesystem::path admobProfile; // the simulated ad network's settings
    std::filesystem::path consentProfile;  // the simulated consent client's settings
    std::optional<int> memoryMb;
    uint64_t seed = 1;
    bool checkContent = false;
    bool autopilot = false;             // fly the level; the run ends at its first outcome
    bool crashTest = false;             // with the autopilot: fly into the nearest obstacle
    double linger = 0.0;                // with the autopilot: seconds the run goes on after the outcome
    std::vector<std::string> prefs;     // "get KEY", "set KEY VALUE" or "dump"
    int renderWidth = 0;                // --render WxH: a headless run draws offscreen too
    int renderHeight = 0;
    std::filesystem::path screenshot;   // a PNG of the last frame drawn
    std::filesystem::path font;         // empty: DejaVu Sans from the system's fonts
    bool rendering() const { return renderWidth > 0; }
};

// Parses the command line; false with a one-line `error` for a bad option.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error);
std::string usage();
// The usage and a line on each option (for --help).
std::string helpText();
std::filesystem::path defaultDataDir();
std::filesystem::path defaultContentDir();
std::filesystem::path defaultFontFile();

}  // namespace sky
