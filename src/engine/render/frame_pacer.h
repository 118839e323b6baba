#pragma once
// How many frames the driver may hold at once. Mesa's software rasteriser (which nothing
// throttles offscreen) would otherwise take frame after frame, memory climbing by the
// gigabyte and the time per frame no longer a frame's cost; waiting for each frame in turn
// would leave its threads idle while the next frame is recorded. Two in flight keep both
// busy: frame N is recorded (the game's step and the driver's vertex work) while the
// rasteriser's threads fill frame N-1.
#include <GLES3/gl3.h>

namespace sky::render {

class FramePacer {
public:
    FramePacer() = default;
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;
    ~FramePacer() { forget(); }  // needs the context still current

    // After a frame's commands: fences them, starts their rasterising and waits for the
    // frame before, so that no more than this one is left with the driver.
    void frameSent();
    // Waits for every frame sent.
    void drain();
    // Lets go of the fence without waiting (before the context goes).
    void forget();

private:
    GLsync inFlight_ = nullptr;  // the fence after the newest frame sent
};

}  // namespace sky::render
