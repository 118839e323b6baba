/*
 * Turns the command line into an Options value and supplies the help texts and default paths.
 * parseOptions() walks the arguments once from left to right and stops at the first fault with a
 * one-line reason in error. Rules that tie two options together are checked after the walk, so
 * they hold in whatever order the options were given. The default paths are not filled in by
 * parseOptions(); they are separate functions for callers to use.
 */
#include "app/options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace sky {
namespace {

// The whole text must be used up: "12MB" stops at the "M" and is refused, though out already holds
// 12. from_chars takes no leading space or plus sign, and a value too large for T is an error, so
// the range follows from the type of out.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The comparisons also turn away what strtod accepts but a duration cannot be: "nan" fails both
// and "inf" fails the upper bound. Exponents pass, so "1e3" is 1000 seconds.
bool parseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && out >= 0.0 && out < 1e9;
}

// "WxH" with each side from 16 to 8192 pixels.
bool parseSize(const std::string& text, int& w, int& h) {
    // Split at the first 'x': "1280x720" gives 1280 and 720, while "1280x720x3" leaves "720x3" for
    // the height, which parseNumber() refuses. w and h may have been written even when the result
    // is false.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) && w >= 16 && h >= 16 &&
           w <= 8192 && h <= 8192;
}

}  // namespace

// Nothing ties this text to the parser: a new option has to be added here, in helpText() and in
// parseOptions().
std::string usage() {
    return "usage: skyward [--headless] [--scene NAME|FILE] [--seconds S] [--data-dir DIR]\n"
           "               [--content DIR] [--script FILE] [--memory-mb N] [--seed N]\n"
           "               [--dump FILE] [--check-content] [--autopilot] [--crash-test] [--linger S]\n"
           "               [--ads-profile FILE] [--admob-profile FILE] [--consent-profile FILE]\n"
           "               [--render WxH] [--screenshot FILE] [--font FILE]\n"
           "       skyward [--data-dir DIR] prefs get KEY | prefs set KEY VALUE | prefs dump\n";
}

std::string helpText() {
    return usage() +
           "\n"
           "  --headless            no window or sound: 60 frames a second of game time, as fast as it goes\n"
           "  --scene NAME|FILE     the scene to start (default: the first of the build list)\n"
           "  --seconds S           run S seconds of game time, then exit 0\n"
           "  --data-dir DIR        where the saved state lives\n"
           "  --content DIR         the content folder (default: the shipped one)\n"
           "  --script FILE         timed input (taps, keys, tilt, ads' and consent answers)\n"
           "  --memory-mb N         the device memory the game sees (it sets the graphics quality)\n"
           "  --seed N              the seed of every random choice\n"
           "  --dump FILE           at the end, write the world as JSON\n"
           "  --check-content       check every scene file; exit 1 listing every problem\n"
           "  --autopilot           fly the level to its goal; exit 0 won, 3 failed, 4 out of time\n"
           "  --crash-test          with --autopilot: fly into the nearest obstacle instead\n"
           "  --linger S            with --autopilot: go on S seconds after the outcome\n"
           "  --ads-profile FILE    settings of the simulated ad mediation (JSON)\n"
           "  --admob-profile FILE  settings of the simulated ad network (JSON)\n"
           "  --consent-profile FILE  settings of the simulated consent client (JSON)\n"
           "  --render WxH          with --headless: draw every frame offscreen too\n"
           "  --screenshot FILE     at the end, write the last frame as a PNG\n"
           "  --font FILE           the UI's TrueType font\n"
           "  --help, -h            this text\n"
           "  prefs get|set|dump    read or write one saved key, or list them all\n"
           "The README says more of each.\n";
}

// Starts at 1 to skip the program's name. An option given twice keeps its last value. After false,
// out may hold the options read before the fault.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Fetches the word after the current option and moves i onto it, so the main loop does not
        // take it for an option. Only a leading "--" is refused: "--linger -5" gets through here
        // and is then turned down by parseSeconds() with a message about the number.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // "--data-dir --seconds 1" is a forgotten value, not a folder named "--seconds".
            if (std::string_view(argv[i + 1]).starts_with("--")) {
                error = "option " + arg + " needs a value, got the option '" + argv[i + 1] +
                        "' (write ./" + argv[i + 1] + " for a file of that name)";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // Returns at once, so later arguments and the checks after the loop are skipped. A
            // fault before it still wins: "--bogus --help" is an error, "--help --bogus" shows the
            // help.
            out.help = true;  // whatever else is asked: the help alone
            return true;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--check-content") {
            out.checkContent = true;
        } else if (arg == "--autopilot") {
            out.autopilot = true;
        } else if (arg == "--crash-test") {
            out.autopilot = out.crashTest = true;
        } else if (arg == "--linger") {
            if (!value(v)) return false;
            // The comma operator sets error first and then returns false; the same form is used
            // throughout this function.
            if (!parseSeconds(v, out.linger)) return error = "--linger needs a non-negative number, got '" + v + "'", false;
        } else if (arg == "--scene") {
            if (!value(v)) return false;
            if (v.empty()) return error = "--scene needs a scene name or file", false;
            out.scene = v;
        } else if (arg == "--seconds") {
            if (!value(v)) return false;
            // Parsed into a local, so a refused value does not reach out.seconds.
            double s;
            if (!parseSeconds(v, s)) return error = "--seconds needs a non-negative number, got '" + v + "'", false;
            out.seconds = s;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--content") {
            if (!value(v)) return false;
            out.contentDir = v;
        } else if (arg == "--script") {
            if (!value(v)) return false;
            out.script = v;
        } else if (arg == "--ads-profile") {
            if (!value(v)) return false;
            out.adsProfile = v;
        } else if (arg == "--admob-profile") {
            if (!value(v)) return false;
            out.admobProfile = v;
        } else if (arg == "--consent-profile") {
            if (!value(v)) return false;
            out.consentProfile = v;
        } else if (arg == "--render") {
            if (!value(v)) return false;
            if (!parseSize(v, out.renderWidth, out.renderHeight)) {
                // parseSize() may have stored one or both sides before refusing, as with
                // "640x9999"; clearing them leaves no refused size behind.
                out.renderWidth = out.renderHeight = 0;
                return error = "--render needs a size WxH from 16x16 to 8192x8192, got '" + v + "'", false;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            // An empty name has to be refused here, because the check after the loop takes an
            // empty path to mean that no screenshot was asked for.
            if (v.empty()) return error = "--screenshot needs a file", false;
            out.screenshot = v;
        } else if (arg == "--font") {
            if (!value(v)) return false;
            // The headless back end reads an empty font path as "use the default", so an empty
            // value would be quietly ignored.
            if (v.empty()) return error = "--font needs a TrueType file", false;
            out.font = v;
        } else if (arg == "--dump") {
            if (!value(v)) return false;
            out.dump = v;
        } else if (arg == "--memory-mb") {
            if (!value(v)) return false;
            int mb;
            if (!parseNumber(v, mb) || mb < 0) return error = "--memory-mb needs a whole number of megabytes, got '" + v + "'", false;
            out.memoryMb = mb;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            // Unsigned, so from_chars refuses a minus sign; the full 64-bit range is accepted.
            uint64_t seed;
            if (!parseNumber(v, seed)) return error = "--seed needs a whole number, got '" + v + "'", false;
            out.seed = seed;
        } else if (arg == "prefs") {
            // Takes every remaining word, so other options must come before "prefs": in "prefs
            // dump --data-dir D" they count as extra words and fail the test below. In return, a
            // value such as -5 needs no special care. The outer loop ends with this one.
            for (++i; i < argc; ++i) out.prefs.push_back(argv[i]);
            bool ok = (out.prefs.size() == 1 && out.prefs[0] == "dump") ||
                      (out.prefs.size() == 2 && out.prefs[0] == "get") ||
                      (out.prefs.size() == 3 && out.prefs[0] == "set");
            if (!ok) return error = "prefs takes: get KEY | set KEY VALUE | dump", false;
            if (out.prefs[0] == "set") {
                // n only serves to check the range, -2147483648 to 2147483647; the value stays in
                // out.prefs as text.
                int32_t n;
                if (!parseNumber(out.prefs[2], n))
                    return error = "prefs set needs a 32-bit whole number, got '" + out.prefs[2] + "'", false;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Only a headless run needs --render for its screenshot; without --headless, --screenshot
    // passes alone and the check below refuses --render.
    if (out.headless && !out.screenshot.empty() && !out.rendering())
        return error = "--screenshot in a headless run needs --render WxH", false;
    if (!out.headless && out.rendering())
        return error = "--render WxH belongs to a headless run (add --headless)", false;
    return true;
}

std::filesystem::path defaultDataDir() {
    // A variable that is set but empty counts as unset. XDG_DATA_HOME=/d gives /d/skyward; with
    // HOME=/h alone it is /h/.local/share/skyward; with neither, a folder relative to the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "skyward";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "skyward";
    return std::filesystem::path(".skyward");
}

// The build may fix the path with SKY_FONT_FILE. Whether the file exists is not checked here;
// GlPictures::open() does that and reports it.
std::filesystem::path defaultFontFile() {
#ifdef SKY_FONT_FILE
    return SKY_FONT_FILE;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif
}

std::filesystem::path defaultContentDir() {
#ifdef SKY_DEFAULT_CONTENT
    return SKY_DEFAULT_CONTENT;
#else
    // Relative to the working directory, so a build without SKY_DEFAULT_CONTENT finds its content
    // only when started from the folder that holds it, or with --content.
    return "content";
#endif
}

}  // namespace sky
