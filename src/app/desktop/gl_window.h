#pragma once
// An SDL2 window with an OpenGL ES 3.0 context and the renderer drawing the world into it:
// the pictures of both the desktop back end (a visible window) and of --render (a hidden
// window on SDL's offscreen video driver, Mesa's software rasteriser, no display needed).
// Needs SDL2 and OpenGL ES 3.0 with EGL.
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <string>

#include "app/pictures.h"
#include "engine/render/frame_pacer.h"
#include "engine/render/renderer.h"

namespace sky {

struct GlWindowRequest {
    const char* title = "Skyward";
    int width = 1280;
    int height = 720;
    bool visible = true;   // false: an offscreen surface
};

class GlPictures : public Pictures {
public:
    GlPictures() = default;
    ~GlPictures() override;

    // Starts SDL's video, opens the window with its context and readies the renderer. False
    // with a one-line reason (no display, no OpenGL ES 3.0 context, the font unusable).
    bool open(const GlWindowRequest& request, const std::filesystem::path& font, std::string& error);

    void draw(World& world) override;
    bool screenshot(const std::filesystem::path& file, std::string& error) override;
    // Shows the frame drawn (waits for the display's refresh where vsync is on).
    void present() { SDL_GL_SwapWindow(window_); }
    // The drawable's size in pixels changed (a resize, full screen, another display): the
    // renderer follows it at once, the world's UI at the next frame drawn.
    void followDrawableSize();

    SDL_Window* window() const { return window_; }
    int drawableWidth() const { return width_; }
    int drawableHeight() const { return height_; }
    bool vsync() const { return vsync_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
    bool vsync_ = false;
    int width_ = 0, height_ = 0;
    render::FramePacer pacer_;  // two frames at most with the driver
    render::Renderer renderer_;
};

}  // namespace sky
