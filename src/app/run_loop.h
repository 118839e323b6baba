#pragma once
// The loop every back end runs a session with, holding what they share: the order of the
// work before each frame, the end of a run (the session's end, a quit, a stop request),
// the screenshots the input script asks for and --screenshot, and the exit code. A back
// end keeps only its own events, window and presentation:
//
//     RunLoop loop(session, [&] { /* the device's events since the last frame */ }, pictures);
//     while (loop.running()) {
//         loop.frame(dt);
//         /* sound; draw into `pictures` */
//         loop.drawn();
//         /* show the frame */
//     }
//     return loop.finish(RunLoop::LastPicture::IfNoFrame);
#include <atomic>
#include <filesystem>
#include <functional>

namespace sky {

class Pictures;
class Session;

class RunLoop {
public:
    // `events` puts the device's events since the last frame into the world's input (empty
    // for none); `pictures`, when frames are drawn, is where the screenshots are read.
    RunLoop(Session& session, std::function<void()> events, Pictures* pictures = nullptr);
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // True until the run is over, checked between frames: a stop request (see requestStop;
    // SIGINT and SIGTERM where StopSignals are installed), or the session's end (--seconds,
    // a quit, the autopilot's outcome). From then on exitCode() is the run's.
    bool running();
    int exitCode() const { return code_; }

    // One frame of `dt` seconds of the back end's clock, in this order: the clocks advance
    // and the input's edges roll over; the back end's events; the clients' due events, the
    // input script and the autopilot (Session::beforeFrame); then the rest of the world's frame.
    void frame(float dt);
    // After the back end has drawn the frame into `pictures`: the screenshots the script
    // asked for at this frame.
    void drawn();

    // Ends the run once the frame under way is done, with exit code `code`. Safe to call
    // from a signal handler or another thread.
    void requestStop(int code) noexcept;

    // --screenshot at the end: a back end that has already shown its last frame (the
    // window's buffer is gone) draws it again; the others draw only when no frame ran.
    enum class LastPicture { IfNoFrame, Redraw };
    // The end of the run: --screenshot, the session's close (the autopilot's line, the
    // dump). Returns the exit code: the run's, or 2 when a screenshot or the dump could not
    // be written.
    int finish(LastPicture last);

private:
    bool writeShot(const std::filesystem::path& file);

    Session& session_;
    std::function<void()> events_;
    Pictures* pictures_;
    std::atomic<int> stopCode_{-1};  // -1: no stop asked for
    bool over_ = false;
    int code_ = 0;
    bool shotsWritten_ = true;
};

}  // namespace sky
