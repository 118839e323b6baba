/*
 * Writes 8-bit RGBA pixels, rows tightly packed, as a PNG and reports failure through the return
 * value and `error`.
 */
#include <stb/stb_image_write.h>

#include "engine/render/renderer.h"

namespace sky::render {

bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error) {
    // The size is worked out in size_t, since int could overflow.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to write to " + file.string();
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace sky::render
