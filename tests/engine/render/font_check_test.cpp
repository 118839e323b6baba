// The UI's font is read by a glyph baker that trusts its input: a file that is not a sound
// TrueType font is refused before the baker sees it, with a reason, and never crashes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/render/font_check.h"
#include "engine/render/ui_painter.h"
#include "support/test_world.h"

namespace sky {
namespace {

std::vector<unsigned char> shippedFont() {
    std::ifstream in(SKY_FONT_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t u32(const std::vector<unsigned char>& f, size_t at) {
    return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}
void put32(std::vector<unsigned char>& f, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + static_cast<size_t>(k)] = static_cast<unsigned char>(v >> (24 - 8 * k));
}
// The directory entry of a table, by tag.
size_t entryOf(const std::vector<unsigned char>& f, const char* tag) {
    const size_t tables = size_t{f[4]} << 8 | f[5];
    for (size_t i = 0; i < tables; ++i)
        if (std::memcmp(&f[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

TEST(FontCheck, TheShippedFontIsSoundAndDamagedCopiesAreRefusedWithAReason) {
    const std::vector<unsigned char> good = shippedFont();
    ASSERT_GT(good.size(), 10000u) << SKY_FONT_FILE;
    int start = -1;
    std::string why;
    ASSERT_TRUE(render::soundFont(good, start, why)) << why;
    EXPECT_EQ(start, 0);

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }, "too short"},
        {"a text file", [](auto& f) { f.assign({'r', 'o', 'o', 't', ':', 'x', ':', '0', ':', '0', ':', ':', '/', '\n'}); },
         "does not start"},
        {"cut inside the directory", [](auto& f) { f.resize(100); }, "directory runs past"},
        {"cut after the directory", [](auto& f) { f.resize(1000); }, "table runs past"},
        {"a table's length too long", [](auto& f) { put32(f, entryOf(f, "hmtx") + 12, 0x7fffffff); }, "table runs past"},
        {"no character map", [](auto& f) { std::memcpy(&f[entryOf(f, "cmap")], "xxxx", 4); }, "no 'cmap'"},
        {"a character map outside its table",
         [](auto& f) { put32(f, u32(f, entryOf(f, "cmap") + 8) + 8, 0x00ffffff); }, "outside its table"},
        {"a glyph past the glyph data",
         [](auto& f) {
             const size_t loca = u32(f, entryOf(f, "loca") + 8);
             const bool longOffsets = (size_t{f[u32(f, entryOf(f, "head") + 8) + 50]} << 8 | f[u32(f, entryOf(f, "head") + 8) + 51]) != 0;
             if (longOffsets)
                 put32(f, loca + 4 * 40, 0x7fffffff);
             else
                 f[loca + 2 * 40] = f[loca + 2 * 40 + 1] = 0xff;
         },
         "glyph lies outside"},
        {"CFF outlines", [](auto& f) { std::memcpy(&f[0], "OTTO", 4); }, "CFF"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> f = good;
        c.damage(f);
        why.clear();
        EXPECT_FALSE(render::soundFont(f, start, why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

TEST(FontCheck, TheFirstFontOfACollectionIsRead) {
    std::vector<unsigned char> font = shippedFont();
    // A one-font collection: a 16-byte header before the font, its table offsets moved by 16.
    const size_t tables = size_t{font[4]} << 8 | font[5];
    for (size_t i = 0; i < tables; ++i) put32(font, 12 + 16 * i + 8, u32(font, 12 + 16 * i + 8) + 16);
    std::vector<unsigned char> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
    ttc.insert(ttc.end(), font.begin(), font.end());
    int start = -1;
    std::string why;
    EXPECT_TRUE(render::soundFont(ttc, start, why)) << why;
    EXPECT_EQ(start, 16);
}

TEST(FontCheck, ThePainterRefusesAFileThatIsNoFont) {
    const std::filesystem::path dir = test::freshTempDir("font-check");
    const std::filesystem::path file = dir / "passwd";
    std::ofstream(file) << "root:x:0:0:root:/root:/bin/bash\n";
    render::UiPainter painter;
    std::string error;
    EXPECT_FALSE(painter.init(file, error));
    EXPECT_NE(error.find("is not a usable TrueType font (it does not start as a TrueType font does)"), std::string::npos)
        << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sky
