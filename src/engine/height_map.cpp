/*
 * Reads a binary PGM into a grid of floats in 0..1. The file is taken into memory whole, its
 * header parsed as text and its pixels read as raw bytes. Results gather in locals and reach the
 * map's fields only after the last check, so a failed load keeps the previous map.
 */
#include "engine/height_map.h"

#include <algorithm>
#include <sstream>

#include "engine/data_file.h"

namespace sky {

bool HeightMap::load(const std::string& file, std::string& error) {
    const std::string limit = std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
    std::string text;  // a regular file of at most the largest map's size, never a device or FIFO
    // Two bytes a pixel for the 16-bit case, plus 4096 for the header and its comments: 512 * 512
    // * 2 + 4096 = 528384 bytes.
    const size_t largest = size_t(kMaxSide) * size_t(kMaxSide) * 2 + 4096;
    if (!readDataFile(file, text, error, largest)) {
        error = "cannot open height map " + error;
        if (error.find("is larger than") != std::string::npos)
            error += ", more than a map of " + limit + " pixels (the most a phone can hold)";
        return false;
    }
    std::istringstream in(std::move(text));
    std::string magic;
    in >> magic;
    // Steps over whitespace and # comment lines, which a PGM header may hold between its fields;
    // false when what follows is not a number.
    auto readNumber = [&in](long& out) {
        for (;;) {
            in >> std::ws;
            if (in.peek() == '#') {
                std::string comment;
                std::getline(in, comment);
                continue;
            }
            return static_cast<bool>(in >> out);
        }
    };
    long w = 0, h = 0, maxValue = 0;
    if (magic != "P5" || !readNumber(w) || !readNumber(h) || !readNumber(maxValue)) {
        error = "height map " + file + " is not a binary PGM (P5) file";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        error = "height map " + file + " is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels; the game takes at most " + limit + " (the most a phone can hold)";
        return false;
    }
    if (w < 1 || h < 1 || maxValue < 1 || maxValue > 65535) {
        error = "height map " + file + " has an unusable size or depth";
        return false;
    }
    in.get();  // the single whitespace after the header
    const int bytes = maxValue > 255 ? 2 : 1;
    // Both sides are within 1..512 here, so the product is at most 524288 and cannot overflow.
    std::vector<unsigned char> raw(static_cast<size_t>(w * h * bytes));
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (in.gcount() != static_cast<std::streamsize>(raw.size())) {
        error = "height map " + file + " is truncated";
        return false;
    }
    std::vector<float> values(static_cast<size_t>(w * h));
    for (size_t i = 0; i < values.size(); ++i) {
        // 16-bit samples store the high byte first: bytes 1 and 44 give 256 + 44 = 300, which is
        // 0.3 when maxValue is 1000. A sample above maxValue is held at 1.
        const unsigned v = bytes == 2 ? (raw[2 * i] << 8u) | raw[2 * i + 1] : raw[i];
        values[i] = std::min(1.0f, static_cast<float>(v) / static_cast<float>(maxValue));
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    red = std::move(values);
    return true;
}

}  // namespace sky
