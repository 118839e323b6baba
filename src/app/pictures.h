#pragma once
// Frames on pixels: a GL context, the renderer and the screenshots a run asks for. The
// desktop back end draws into its window; a headless run with --render WxH into an
// offscreen surface. Built where SDL2 and OpenGL ES are (src/app/desktop); elsewhere
// openOffscreenPictures says that this build draws nothing.
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

class World;

class Pictures {
public:
    virtual ~Pictures() = default;
    // Draws one frame of the world.
    virtual void draw(World& world) = 0;
    // Writes the last frame drawn as a PNG; false with a one-line reason.
    virtual bool screenshot(const std::filesystem::path& file, std::string& error) = 0;
};

// An offscreen surface of `width` x `height` pixels (SDL's offscreen video driver, on
// Mesa's software rasteriser where there is no GPU) that needs no display. Null with a
// one-line reason when there is no GL context or the font is missing.
std::unique_ptr<Pictures> openOffscreenPictures(int width, int height, const std::filesystem::path& font,
                                                std::string& error);

}  // namespace sky
