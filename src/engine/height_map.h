#pragma once
// A grey-scale picture read as heights: the red channel of each pixel, 0..1, row by row
// (pixel index = column + row * width). Loaded from a binary PGM file (8 or 16 bits).
#include <string>
#include <vector>

namespace sky {

struct HeightMap {
    int width = 0;
    int height = 0;
    std::vector<float> red;  // width * height values in 0..1

    bool empty() const { return width <= 0 || height <= 0; }
    // False with a one-line reason; the map is left as it was.
    bool load(const std::string& file, std::string& error);
};

}  // namespace sky
