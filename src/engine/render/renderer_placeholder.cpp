// Until the scene renderer lands: clears the frame and reads it back.
#include <GLES3/gl3.h>

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/render/renderer.h"

namespace sky::render {

struct Renderer::Impl {
    // Starting at 1 x 1 gives draw and readPixels a valid, non-empty size when they run before the
    // first resize.
    int width = 1, height = 1;
    FrameStats stats;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::init(const std::filesystem::path& fontFile, std::string& error) {
    if (!std::filesystem::exists(fontFile)) {
        error = "cannot read the font " + fontFile.string();
        return false;
    }
    return true;
}

void Renderer::resize(int widthPx, int heightPx) {
    impl_->width = widthPx;
    impl_->height = heightPx;
}

void Renderer::draw(World&) {
    glViewport(0, 0, impl_->width, impl_->height);
    glClearColor(0.35f, 0.6f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear is counted as one draw call with no triangles.
    impl_->stats = FrameStats{1, 0};
}

const FrameStats& Renderer::lastFrame() const { return impl_->stats; }

void Renderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = impl_->width;
    height = impl_->height;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> rows(rgba.size());
    // Rows must arrive with no padding between them, because the flip below steps through them by
    // exactly width * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL hands back the bottom row first, so the rows are copied in reverse: with a height of 4,
    // output row 0 comes from source row 3 and output row 3 from source row 0.
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + (height - 1 - y) * stride, stride, rgba.data() + y * stride);
}

bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error) {
    // The 4 is the channel count and the last argument the bytes from one row to the next, so rgba
    // must hold width * height * 4 bytes. stb returns 0 on failure.
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write the picture " + file.string();
        return false;
    }
    return true;
}

}  // namespace sky::render
