#pragma once
// An OpenGL ES 3 context without any display, for tests and benchmarks: EGL on Mesa's
// surfaceless platform (the software rasteriser), drawing into a framebuffer object of the
// asked size that stays bound.
#include <string>

namespace sky::test {

class GlContext {
public:
    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False with a one-line reason when no context can be made.
    bool create(int width, int height, std::string& error);
    // A new framebuffer size (the old one is let go).
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// One context for the whole test program, made on first use at the asked size (resized on
// later calls); nullptr with the reason when there is none.
GlContext* sharedGl(int width, int height, std::string& error);

}  // namespace sky::test
