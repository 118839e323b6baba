#include "engine/render/frame_pacer.h"

namespace sky::render {

void FramePacer::frameSent() {
    GLsync sent = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the rasteriser starts on this frame now, not at the next wait
    if (inFlight_) {
        glClientWaitSync(inFlight_, 0, GL_TIMEOUT_IGNORED);
        glDeleteSync(inFlight_);
    }
    inFlight_ = sent;
}

void FramePacer::drain() {
    if (!inFlight_) return;
    glClientWaitSync(inFlight_, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(inFlight_);
    inFlight_ = nullptr;
}

void FramePacer::forget() {
    if (inFlight_) glDeleteSync(inFlight_);
    inFlight_ = nullptr;
}

}  // namespace sky::render
