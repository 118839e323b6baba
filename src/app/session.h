#pragma once
// One run of the game, shared by every back end: it reads the files the options name
// (ads profile, input script), makes the World, installs the platform clients, loads the
// build list and the first scene, and does the work before each frame (due ad events, the
// input script, the autopilot). A back end owns only its loop, window, input and output:
// it makes a Session and runs it with a RunLoop (run_loop.h) as its clock says.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"

namespace sky {

class World;
class Autopilot;
class SimulatedMediation;
class SimulatedAdNetwork;
class SimulatedConsent;
class InputScript;

// What the back end running the session offers.
struct SessionSettings {
    // Sound is heard: the desktop back end turns it on, headless runs leave it off. The
    // sound output is made by the session's owner when this is set.
    bool sound = false;
    // Frames are drawn (a window or --render), so the script may take screenshots.
    bool pictures = false;
};

class Session {
public:
    Session(const Options& options, SessionSettings settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the files, makes the world and loads the first scene. False with every problem
    // printed on standard error, one line each; the program then exits 2.
    bool open();

    World& world() { return *world_; }
    const Options& options() const { return options_; }
    const SessionSettings& settings() const { return settings_; }
    Autopilot* autopilot() { return pilot_.get(); }


    // After a frame: true when the run should end, with the exit code in `code` (the
    // autopilot's outcome, a quit, or the end of --seconds).
    bool finished(int& code);
    // The end of a run: the autopilot's last line, the dump. Returns the exit code to use.
    int close(int code);

    // Screenshots the input script asked for at this frame; the back end writes them after
    // drawing it.
    std::vector<std::filesystem::path> takeScreenshots();

    // The work before each frame, after the back end's events: client events due by now
    // (ads of both networks, consent answers), the input script, the autopilot. The run
    // loop (run_loop.h) calls it.
    void beforeFrame();

private:

    Options options_;
    SessionSettings settings_;
    std::unique_ptr<World> world_;
    std::unique_ptr<InputScript> script_;
    std::unique_ptr<Autopilot> pilot_;
    SimulatedMediation* ads_ = nullptr;
    SimulatedAdNetwork* admob_ = nullptr;
    SimulatedConsent* consent_ = nullptr;
    bool clientsInstalled_ = false;
    double endTime_ = -1.0;  // unscaled seconds; < 0 for no end
    double outcomeAt_ = -1.0;  // unscaled seconds of the autopilot's outcome; < 0 before it
};

}  // namespace sky
