// libFuzzer target: a font file for the UI's glyph baker. A font the check lets through is
// baked as the game bakes it; one it refuses says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ui_painter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> font(data, data + size);
    static sky::render::UiPainter painter;  // its atlas made once
    std::string error;
    if (!painter.bakeFont(font, "fuzzed", error) && error.empty()) __builtin_trap();
    return 0;
}
