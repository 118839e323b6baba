/*
 * Reads a binary PGM file into normalized heights. The header is parsed as text and checked before
 * buffers are sized from it, then the samples are scaled into a local vector. The members are
 * assigned only after every check has passed.
 */
#include "engine/height_map.h"

#include <algorithm>
#include <sstream>

#include "engine/data_file.h"

namespace sky {

bool HeightMap::load(const std::string& file, std::string& error) {
    std::string text;  // a regular file of at most the largest map's size, never a device or FIFO
    if (!readDataFile(file, text, error, size_t{8192} * 8192 * 2 + 4096)) {
        error = "cannot open height map " + error;
        return false;
    }
    std::istringstream in(std::move(text));
    std::string magic;
    in >> magic;
    auto readNumber = [&in](long& out) {
        // Loops because several comment lines may stand before a number.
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
    if (w < 1 || h < 1 || w > 8192 || h > 8192 || maxValue < 1 || maxValue > 65535) {
        error = "height map " + file + " has an unusable size or depth";
        return false;
    }
    // Exactly one byte is skipped: a sample may itself look like whitespace, so skipping more
    // could eat pixel data.
    in.get();  // the single whitespace after the header
    const int bytes = maxValue > 255 ? 2 : 1;
    std::vector<unsigned char> raw(static_cast<size_t>(w * h * bytes));
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (in.gcount() != static_cast<std::streamsize>(raw.size())) {
        error = "height map " + file + " is truncated";
        return false;
    }
    std::vector<float> values(static_cast<size_t>(w * h));
    for (size_t i = 0; i < values.size(); ++i) {
        // Two-byte samples have the high byte first: 0x01 0x02 is 258. Dividing by maxValue gives
        // 0..1, and a sample above maxValue is cut to 1.
        const unsigned v = bytes == 2 ? (raw[2 * i] << 8u) | raw[2 * i + 1] : raw[i];
        values[i] = std::min(1.0f, static_cast<float>(v) / static_cast<float>(maxValue));
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    red = std::move(values);
    return true;
}

}  // namespace sky
