#pragma once
// Numbers in their shortest plain decimal form (0, 0.9, 0.45, 12.5): the fewest digits after
// the point that read back as the same float. std::to_chars where the standard library has
// it for floating point (libstdc++); elsewhere (the libc++ of Debian's emscripten has only
// the integer forms) the same answer by a short search.
#include <string>

namespace sky {

std::string plainDecimal(float value);
// The search that stands in for std::to_chars; its own name so a test can hold the two together.
std::string plainDecimalBySearch(float value);

}  // namespace sky
