/*
 * Opens an SDL window, visible or hidden, with an OpenGL ES 3.0 context, and has the renderer draw
 * the world into it. open() comes first and goes step by step from the font to the video
 * subsystem, the window, the context and the renderer; what each step made is kept in members, so
 * the destructor can undo a start that stopped halfway. Later, draw() hands the world's UI the
 * pixel size that followDrawableSize() last stored. openOffscreenPictures() takes the same path
 * with a hidden window.
 */
#include "app/desktop/gl_window.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky {

// Undoes open() in reverse: the context goes before its window, the video subsystem last. Each
// step is tested because open() may have failed before reaching it.
GlPictures::~GlPictures() {
    pacer_.forget();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlPictures::open(const GlWindowRequest& request, const std::filesystem::path& font, std::string& error) {
    std::error_code ec;
    // The font is checked before SDL starts, so a wrong path costs no window. With the error_code
    // overload a failed query gives false instead of throwing.
    if (!std::filesystem::is_regular_file(font, ec)) {
        error = "the font " + font.string() +
                (std::filesystem::exists(font, ec) ? " is not a file (pass --font FILE)"
                                                   : " is missing (install fonts-dejavu-core or pass --font FILE)");
        return false;
    }
    // An offscreen surface needs no display: SDL's offscreen driver makes its context with EGL.
    if (!request.visible) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
#if defined(__linux__) && !defined(__ANDROID__)
    // On Linux a window needs an X or a Wayland display; asking SDL without one only adds
    // the libraries' own complaints to ours.
    if (request.visible && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display to open a window on (set DISPLAY, or run with --headless)";
        return false;
    }
#endif
    // SDL picks its video driver here, so the hint above must already be set.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return false;
    }
    // Set at once, so that after any later failure the destructor still shuts the subsystem down.
    sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headlessDriver = driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
    if (request.visible && headlessDriver) {
        // SDL falls back on a driver that shows nothing: that is no display for a window.
        error = "no display to open a window on (set DISPLAY, or run with --headless)";
        return false;
    }
    // SDL reads these attributes when it creates the window and the context, so they must come
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= request.visible ? (SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN) : SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(request.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width, request.height,
                               flags);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
        return false;
    }
    // Needs the current context that SDL_GL_CreateContext has just made. A refusal is no error:
    // vsync_ just stays false.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!renderer_.init(font, error)) return false;
    followDrawableSize();
    return true;
}

void GlPictures::followDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The last good size is kept, so the renderer is not resized to nothing.
    if (w <= 0 || h <= 0) return;  // minimised
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    renderer_.resize(w, h);
}

void GlPictures::draw(World& world) {
    const Vec2 size(static_cast<float>(width_), static_cast<float>(height_));
    if (world.ui().screenSize() != size) world.ui().setScreenSize(size);  // what a tap hits is what is drawn
    renderer_.draw(world);
    pacer_.frameSent();
}

bool GlPictures::screenshot(const std::filesystem::path& file, std::string& error) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    renderer_.readPixels(rgba, w, h);
    if (!render::writePng(file, rgba, w, h, error)) return false;
    return true;
}

std::unique_ptr<Pictures> openOffscreenPictures(int width, int height, const std::filesystem::path& font,
                                                std::string& error) {
    auto pictures = std::make_unique<GlPictures>();
    GlWindowRequest request;
    request.width = width;
    request.height = height;
    request.visible = false;
    // On failure the half-opened object is destroyed on return, which releases what SDL had
    // started; the reason stays in error.
    if (!pictures->open(request, font, error)) return nullptr;
    return pictures;
}

}  // namespace sky
