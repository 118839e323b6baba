/*
 * Reads a script of timed commands and plays it into the world in place of a player. load()
 * fetches the text and parse() checks it line by line, gathers the problems and leaves commands_
 * sorted by time. apply() then moves through commands_ once with the cursor next_, so parsing must
 * be finished before the first apply(): a later sort would shift commands under the cursor.
 * Touches begun in one apply() are lifted by the next, and screenshot names wait in screenshots_
 * until they are taken.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "clients/clients.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/application.h"
#include "engine/data_file.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky {
namespace {

// Counted for each parse() call. The count is tested before a line is checked, so a bad script
// adds at most 100 problems and one closing line.
constexpr size_t kMaxListedProblems = 100;

// A word of the script as a message shows it: a garbage file may hold a megabyte "word".
std::string shown(const std::string& word) { return word.size() > 40 ? word.substr(0, 37) + "..." : word; }

// Splits at any run of white space. joined() puts single spaces back, so a name written with two
// spaces in a row reaches the UI with one.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5s" stops strtod at the "s" and is refused. isfinite() turns
// away "inf", "nan" and overflows such as "1e999", which strtod itself accepts. out is written
// even when the result is false.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

// Joins the words from `from` up to, but not including, `to`.
std::string joined(const std::vector<std::string>& w, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + w[i];
    return s;
}

// The player taps the consent form's button: a touch at its middle, lifted at the next
// frame, that the UI sends to the form (and that the game sees as a touch, like any other).
// False with a line when no form is on screen.
bool tapConsentForm(World& world, const InputScript::Command& c, Vec2& at) {
    const char* label = c.name == "accept" ? "Accept" : c.name == "decline" ? "Decline" : "Close";
    for (const ScreenOverlay& o : world.app().overlays().items()) {
        if (o.kind != "consent") continue;
        auto button = std::find(o.buttons.begin(), o.buttons.end(), label);
        // A consent overlay without the wanted button ends the search and falls through to the
        // error below, as if no form were there.
        if (button == o.buttons.end()) break;
        // The button's place in the list selects its rectangle, worked out for the UI's current
        // screen size, so the touch lands where the button is at this frame.
        at = overlayButtonRect(o, static_cast<int>(button - o.buttons.begin()), world.ui().screenSize()).center();
        return true;
    }
    world.log().error("input script line " + std::to_string(c.line) + ": consent " + c.name +
                      ": no consent form on screen (its " + label + " button was not pressed)");
    return false;
}

}  // namespace

bool InputScript::load(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::string text, error;
    if (!readDataFile(file, text, error)) {
        problems.push_back(error.empty() ? file.string() + ": cannot open the script" : "cannot open the script " + error);
        return false;
    }
    return parse(text, file.string(), problems);
}

// Appends to commands_ and to problems, which may already hold entries; the result depends only on
// problems added here. Good lines are kept even when others fail, so after false commands_ can be
// partly filled.
bool InputScript::parse(const std::string& text, const std::string& label,
                        std::vector<std::string>& problems) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    const size_t before = problems.size();
    while (std::getline(in, raw)) {
        ++lineNo;
        // A '#' cuts the line wherever it stands, even inside a name: "1 click A#2" clicks "A".
        // Without one, find() gives npos and the whole line is kept.
        std::string line = raw.substr(0, raw.find('#'));
        auto w = words(line);
        if (w.empty()) continue;
        if (problems.size() - before >= kMaxListedProblems) {
            problems.push_back(label + ": more problems follow; fix these first");
            break;
        }
        auto bad = [&](const std::string& why) {
            problems.push_back(label + ":" + std::to_string(lineNo) + ": " + why);
        };
        Command c;
        c.line = lineNo;
        if (!number(w[0], c.time) || c.time < 0.0) {
            bad("a command starts with its time in seconds, got '" + shown(w[0]) + "'");
            continue;
        }
        if (w.size() < 2) {
            bad("missing verb");
            continue;
        }
        c.verb = w[1];
        const size_t n = w.size();
        if (c.verb == "press" || c.verb == "release" || c.verb == "click") {
            if (n < 3) { bad(c.verb + " needs a control name or path"); continue; }
            c.name = joined(w, 2, n);
        } else if (c.verb == "key") {
            // The last word is the state and all between verb and state is the name, so names may
            // hold spaces: "2 key left ctrl down" has five words, of which the third and fourth
            // make "left ctrl".
            if (n < 4 || (w[n - 1] != "down" && w[n - 1] != "up")) { bad("key needs a name and down or up"); continue; }
            c.name = joined(w, 2, n - 1);
            c.on = w[n - 1] == "down";
        } else if (c.verb == "axis") {
            double v;
            if (n < 4 || !number(w[n - 1], v)) { bad("axis needs a name and a number"); continue; }
            c.name = joined(w, 2, n - 1);
            // Out-of-range values are clamped, not refused: 3 becomes 1.
            c.value = static_cast<float>(std::clamp(v, -1.0, 1.0));
        } else if (c.verb == "touch") {
            double x, y;
            if (n != 4 || !number(w[2], x) || !number(w[3], y)) { bad("touch needs X and Y"); continue; }
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
        } else if (c.verb == "reachability") {
            if (n != 3 || (w[2] != "none" && w[2] != "carrier" && w[2] != "lan")) { bad("reachability needs none, carrier or lan"); continue; }
            // apply() casts this number to NetworkReachability, so 0, 1 and 2 must agree with that
            // enum's values.
            c.reachability = w[2] == "none" ? 0 : (w[2] == "carrier" ? 1 : 2);
        } else if (c.verb == "focus") {
            if (n != 3 || (w[2] != "on" && w[2] != "off")) { bad("focus needs on or off"); continue; }
            c.on = w[2] == "on";
        } else if (c.verb == "close-ad") {
            if (n != 2) { bad("close-ad takes nothing more"); continue; }
        } else if (c.verb == "consent") {
            if (n != 3 || (w[2] != "accept" && w[2] != "decline" && w[2] != "dismiss")) {
                bad("consent needs accept, decline or dismiss");
                continue;
            }
            c.name = w[2];
        } else if (c.verb == "screenshot") {
            if (n < 3) { bad("screenshot needs a file"); continue; }
            c.name = joined(w, 2, n);
        } else {
            bad("unknown verb '" + shown(c.verb) + "'");
            continue;
        }
        commands_.push_back(std::move(c));
    }
    // Lines may be written in any order of time. The sort is stable, so commands with equal times
    // keep their order in the script: a key's down and up at the same second are not swapped.
    std::stable_sort(commands_.begin(), commands_.end(),
                     [](const Command& a, const Command& b) { return a.time < b.time; });
    return problems.size() == before;
}

bool InputScript::takesScreenshots() const {
    // Looks at the whole script, whether carried out or not, so a caller can ask before the run
    // starts.
    return std::any_of(commands_.begin(), commands_.end(), [](const Command& c) { return c.verb == "screenshot"; });
}

void InputScript::apply(World& world, double now) {
    // Lifting comes before any new command, so a scripted touch stays down from one apply() to the
    // next, and a finger number is up again before this call may reuse it.
    for (int finger : liftNext_) world.input().endTouch(finger);
    liftNext_.clear();
    // The small tolerance absorbs rounding in a summed clock: a command for 0.1 is still due at
    // 0.09999999999. As this is a loop, a long frame catches up on everything it passed.
    while (next_ < commands_.size() && commands_[next_].time <= now + 1e-9) {
        // The cursor moves on before the command is carried out, so one refused under an ad is
        // logged and not tried again.
        const Command& c = commands_[next_++];
        const bool onControl = c.verb == "press" || c.verb == "release" || c.verb == "click";
        if (onControl && world.app().overlays().suspendGame()) {
            // As on a phone: the game's controls lie under the full-screen ad until it closes.
            world.log().error("input script line " + std::to_string(c.line) + ": " + c.verb + " " + c.name +
                              ": a full-screen ad covers the game (close it first)");
        } else if (c.verb == "press") world.ui().press(c.name);
        else if (c.verb == "release") world.ui().release(c.name);
        else if (c.verb == "click") world.ui().click(c.name);
        else if (c.verb == "key") world.input().setKey(c.name, c.on);
        else if (c.verb == "axis") world.input().setAxis(c.name, c.value);
        else if (c.verb == "touch") {
            // Numbers go round from 0 to 9, so up to ten touches begun in one frame get different
            // fingers. The consent tap below draws on the same counter.
            int finger = nextFinger_++ % 10;
            world.input().beginTouch(finger, Vec2(c.x, c.y));
            liftNext_.push_back(finger);  // the UI hit-tests the touch itself
        } else if (c.verb == "reachability") {
            world.app().internetReachability = static_cast<NetworkReachability>(c.reachability);
        } else if (c.verb == "focus") {
            world.app().setFocus(c.on);
        } else if (c.verb == "close-ad") {
            // The player taps Close on the full-screen ad on screen, whichever client shows it.
            ScreenOverlays& overlays = world.app().overlays();
            for (const ScreenOverlay& o : overlays.items())
                if (o.fullScreen && !o.buttons.empty() && o.buttons[0] == "Close") {
                    // Index 0 is the "Close" button just tested. The loop ends here, so one
                    // command closes one ad and the list is not read again after the press.
                    overlays.press(o.id, 0);
                    break;
                }
        } else if (c.verb == "consent") {
            Vec2 at;
            if (tapConsentForm(world, c, at)) {
                int finger = nextFinger_++ % 10;
                world.input().beginTouch(finger, at);
                liftNext_.push_back(finger);
            }
        } else if (c.verb == "screenshot") {
            screenshots_.push_back(c.name);  // the back end writes it once this frame is drawn
        }
    }
}

}  // namespace sky
