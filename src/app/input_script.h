#pragma once
// Timed input for headless runs, one command a line: `<seconds> <verb> <args>`, `#` starts a
// comment. Verbs: press|release|click NAME|PATH, key NAME down|up, axis NAME VALUE,
// touch X Y, reachability none|carrier|lan, focus on|off, close-ad, screenshot FILE.
#include <filesystem>
#include <string>
#include <vector>

namespace sky {

class World;

class InputScript {
public:
    struct Command {
        double time = 0.0;
        int line = 0;
        std::string verb;
        std::string name;  // control path, key or axis name
        float value = 0.0f;
        float x = 0.0f, y = 0.0f;
        bool on = false;
        int reachability = 0;
    };

    // Reads a script; false with every problem listed ("file:line: ...").
    bool load(const std::filesystem::path& file, std::vector<std::string>& problems);
    bool parse(const std::string& text, const std::string& label, std::vector<std::string>& problems);
    // Carries out the commands due by `now` (unscaled seconds); the world calls it at the
    // start of each frame.
    void apply(World& world, double now);
    bool finished() const { return next_ >= commands_.size(); }
    // The files of the `screenshot` commands carried out since the last call, in order.
    std::vector<std::filesystem::path> takeScreenshots() { return std::move(screenshots_); }
    bool takesScreenshots() const;
    const std::vector<Command>& commands() const { return commands_; }

private:
    std::vector<Command> commands_;
    size_t next_ = 0;
    std::vector<int> liftNext_;  // fingers to lift at the next frame
    int nextFinger_ = 0;
    std::vector<std::filesystem::path> screenshots_;
};

}  // namespace sky
