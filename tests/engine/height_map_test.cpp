// Height maps are held to what a phone can hold: at most 512 x 512 samples, anything
// larger refused with a message, whatever the file claims or weighs.
#include "engine/height_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// Writes small binary PGM files and checks which of them the height map loader takes. The writer
// keeps the size in the header apart from the number of pixel bytes, so a file can claim far more
// than it holds. Each case overwrites the same file, loads it into a new map and compares the
// outcome with the expected message.
void writePgm(const fs::path& file, long w, long h, size_t pixelBytes) {
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    out << std::string(pixelBytes, '\x40');
}

TEST(HeightMapLimits, MapsBeyondWhatAPhoneHoldsAreRefusedWithAMessage) {
    const fs::path dir = test::freshTempDir("height-map");
    struct Case {
        const char* name;
        long w, h;
        size_t pixelBytes;  // what the file holds after its header
        std::string message;  // empty: accepted
    };
    const long side = HeightMap::kMaxSide;
    // At 512 a side the largest map needs 262144 pixel bytes. The 8192 case has only 16, so its
    // claimed size alone must refuse it; the last holds 3145728 and expects the message about
    // weight, not the one about its sides.
    const std::vector<Case> cases = {
        {"the largest", side, side, size_t(side * side), ""},
        {"one column too wide", side + 1, 2, size_t(2 * (side + 1)), "is 513 x 2 pixels; the game takes at most 512 x 512"},
        {"one row too tall", 2, side + 1, size_t(2 * (side + 1)), "is 2 x 513 pixels; the game takes at most 512 x 512"},
        {"a header of 8192 x 8192 on a small file", 8192, 8192, 16, "is 8192 x 8192 pixels"},
        {"a file heavier than the largest map", 4096, 4096, size_t(3) << 20, "more than a map of 512 x 512 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "map.pgm";
        writePgm(file, c.w, c.h, c.pixelBytes);
        HeightMap map;
        std::string error;
        const bool loaded = map.load(file.string(), error);
        if (c.message.empty()) {
            EXPECT_TRUE(loaded) << error;
            EXPECT_EQ(map.width, side);
            EXPECT_EQ(map.red.size(), size_t(side * side));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
            // A refused load must leave no half-filled map behind.
            EXPECT_TRUE(map.empty());
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
