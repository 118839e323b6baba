#pragma once
// Draws a World with OpenGL ES 3.0 (the subset WebGL2 shares): the active camera's view of
// the scene (sky, terrain, meshes, lines, particles), then the UI canvases from the same
// layout the hit test uses, then the platform's screen overlays. Needs a current GL
// context made by the back end (SDL window, SDL offscreen, EGL surfaceless, the browser).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sky {
class World;
}

namespace sky::render {

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles shaders and bakes the font atlas from `fontFile` (a TrueType file). False
    // with a one-line reason in `error` when the context or the font is unusable.
    bool init(const std::filesystem::path& fontFile, std::string& error);
    // The drawable size in pixels; the world's UI screen size follows it.
    void resize(int widthPx, int heightPx);
    // The share of the drawable's width and height the 3-D picture is drawn at (0.25 .. 1),
    // stretched to the screen after; the UI is drawn at full size on top, so it stays sharp.
    // A device that cannot hold the frame rate draws fewer pixels of the world.
    void setSceneScale(float scale);
    float sceneScale() const;
    // One frame of `world`. Static geometry is built once per scene load.
    void draw(World& world);
    // The CPU half of draw (the scene's instances, particles, lines and UI quads laid out)
    // without a single GL call: what a frame costs the game's own thread before the driver.
    void prepare(World& world);
    const FrameStats& lastFrame() const;
    // The last frame's pixels, RGBA, top row first.
    void readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (top row first) as a PNG; false with a reason.
bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error);

}  // namespace sky::render
