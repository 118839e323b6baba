#pragma once
// A grey-scale picture read as heights: the red channel of each pixel, 0..1, row by row
// (pixel index = column + row * width). Loaded from a binary PGM file (8 or 16 bits).
#include <string>
#include <vector>

namespace sky {

struct HeightMap {
    // The largest map taken, per side. Measured on the gameplay scene (README): a map costs
    // about 110 bytes a sample as a collider and a mesh, and 280 drawn (the GPU's copies too);
    // 512 x 512 adds 28 MB headless and 91 MB drawn, 1024 x 1024 would add 115 and 293 MB,
    // too much for a phone of 2 GB, which leaves a game a few hundred MB in all. The shipped
    // maps are 182 x 182.
    static constexpr long kMaxSide = 512;

    int width = 0;
    int height = 0;
    std::vector<float> red;  // width * height values in 0..1

    bool empty() const { return width <= 0 || height <= 0; }
    // False with a one-line reason; the map is left as it was.
    bool load(const std::string& file, std::string& error);
};

}  // namespace sky
