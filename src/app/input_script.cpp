/*
 * Reads a timed script into commands and carries them out frame by frame. Parsing appends one
 * command for each good line and then sorts the list by time; apply walks that list with a cursor
 * that only moves forward. Parsing therefore has to be over before the first apply, since a later
 * sort could move commands across the cursor. Screenshots are not taken here: their file names
 * queue up until the back end collects them.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "clients/clients.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/application.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky {
namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Accepts the text only if strtod consumed all of it: "1.5" passes, "1.5s" stops at the s and
// fails. strtod also reads "inf" and "nan" and turns overflow into infinity, which isfinite
// rejects. The empty check is needed because an empty text would also end where it began.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out);
}

// Puts a name with spaces back together from words from up to, but not including, to. Runs of
// blanks in the script come out as one space.
std::string joined(const std::vector<std::string>& w, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + w[i];
    return s;
}

}  // namespace

bool InputScript::load(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::ifstream in(file);
    if (!in) {
        problems.push_back(file.string() + ": cannot open the script");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string(), problems);
}

bool InputScript::parse(const std::string& text, const std::string& label,
                        std::vector<std::string>& problems) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // The caller's list may already hold problems, so only those added during this call decide the
    // result.
    const size_t before = problems.size();
    while (std::getline(in, raw)) {
        ++lineNo;
        // Without a '#' find gives npos and the whole line is kept. The cut ignores context, so a
        // control or file name cannot contain '#'.
        std::string line = raw.substr(0, raw.find('#'));
        auto w = words(line);
        if (w.empty()) continue;
        // Each bad line is reported and skipped, so one pass lists the problems of the whole
        // script. The good lines are still stored when parse returns false.
        auto bad = [&](const std::string& why) {
            problems.push_back(label + ":" + std::to_string(lineNo) + ": " + why);
        };
        Command c;
        c.line = lineNo;
        if (!number(w[0], c.time) || c.time < 0.0) {
            bad("a command starts with its time in seconds, got '" + w[0] + "'");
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
            // The state is the last word and everything between is the name: "0.5 key left shift
            // down" has n = 5, so words 2 and 3 join to "left shift".
            if (n < 4 || (w[n - 1] != "down" && w[n - 1] != "up")) { bad("key needs a name and down or up"); continue; }
            c.name = joined(w, 2, n - 1);
            c.on = w[n - 1] == "down";
        } else if (c.verb == "axis") {
            double v;
            if (n < 4 || !number(w[n - 1], v)) { bad("axis needs a name and a number"); continue; }
            c.name = joined(w, 2, n - 1);
            c.value = static_cast<float>(std::clamp(v, -1.0, 1.0));
        } else if (c.verb == "touch") {
            double x, y;
            if (n != 4 || !number(w[2], x) || !number(w[3], y)) { bad("touch needs X and Y"); continue; }
            c.x = static_cast<float>(x);
            c.y = static_cast<float>(y);
        } else if (c.verb == "reachability") {
            if (n != 3 || (w[2] != "none" && w[2] != "carrier" && w[2] != "lan")) { bad("reachability needs none, carrier or lan"); continue; }
            // apply casts this number straight to NetworkReachability, so the values must keep to
            // that enum's numbering.
            c.reachability = w[2] == "none" ? 0 : (w[2] == "carrier" ? 1 : 2);
        } else if (c.verb == "focus") {
            if (n != 3 || (w[2] != "on" && w[2] != "off")) { bad("focus needs on or off"); continue; }
            c.on = w[2] == "on";
        } else if (c.verb == "close-ad") {
            if (n != 2) { bad("close-ad takes nothing more"); continue; }
        } else if (c.verb == "screenshot") {
            if (n < 3) { bad("screenshot needs a file"); continue; }
            c.name = joined(w, 2, n);
        } else {
            bad("unknown verb '" + c.verb + "'");
            continue;
        }
        commands_.push_back(std::move(c));
    }
    // Lines may be written out of time order. The stable sort keeps file order among equal times,
    // so a press and a release at the same second still run in that order.
    std::stable_sort(commands_.begin(), commands_.end(),
                     [](const Command& a, const Command& b) { return a.time < b.time; });
    return problems.size() == before;
}

bool InputScript::takesScreenshots() const {
    return std::any_of(commands_.begin(), commands_.end(), [](const Command& c) { return c.verb == "screenshot"; });
}

void InputScript::apply(World& world, double now) {
    // Fingers put down by the previous call are lifted before new commands run, so a scripted
    // touch lasts from one frame to the next.
    for (int finger : liftNext_) world.input().endTouch(finger);
    liftNext_.clear();
    // Runs all the commands that have come due, so a long frame catches up in order. The small
    // slack keeps a command from slipping a frame when rounding leaves now a hair below its time.
    while (next_ < commands_.size() && commands_[next_].time <= now + 1e-9) {
        const Command& c = commands_[next_++];
        if (c.verb == "press") world.ui().press(c.name);
        else if (c.verb == "release") world.ui().release(c.name);
        else if (c.verb == "click") world.ui().click(c.name);
        else if (c.verb == "key") world.input().setKey(c.name, c.on);
        else if (c.verb == "axis") world.input().setAxis(c.name, c.value);
        else if (c.verb == "touch") {
            // Ids cycle through 0 to 9, which keeps up to ten touches begun in one frame apart.
            int finger = nextFinger_++ % 10;
            world.input().beginTouch(finger, Vec2(c.x, c.y));
            liftNext_.push_back(finger);  // the UI hit-tests the touch itself
        } else if (c.verb == "reachability") {
            world.app().internetReachability = static_cast<NetworkReachability>(c.reachability);
        } else if (c.verb == "focus") {
            world.app().setFocus(c.on);
        } else if (c.verb == "close-ad") {
            // The player closes the full-screen ad on screen.
            if (auto* ads = dynamic_cast<SimulatedMediation*>(clients().mediation.get())) ads->closeAd();
        } else if (c.verb == "screenshot") {
            screenshots_.push_back(c.name);  // the back end writes it once this frame is drawn
        }
    }
}

}  // namespace sky
