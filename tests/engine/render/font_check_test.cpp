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

uint32_t u16(const std::vector<unsigned char>& f, size_t at) { return uint32_t{f[at]} << 8 | f[at + 1]; }
void put16(std::vector<unsigned char>& f, size_t at, uint32_t v) {
    f[at] = static_cast<unsigned char>(v >> 8);
    f[at + 1] = static_cast<unsigned char>(v);
}
size_t tableOf(const std::vector<unsigned char>& f, const char* tag) { return u32(f, entryOf(f, tag) + 8); }

// Where glyph g's outline lies in the file, and its length.
std::pair<size_t, size_t> glyphOf(const std::vector<unsigned char>& f, size_t g) {
    const size_t loca = tableOf(f, "loca"), glyf = tableOf(f, "glyf");
    const bool longOffsets = u16(f, tableOf(f, "head") + 50) != 0;
    auto at = [&](size_t k) { return longOffsets ? size_t{u32(f, loca + 4 * k)} : 2 * size_t{u16(f, loca + 2 * k)}; };
    return {glyf + at(g), at(g + 1) - at(g)};
}
// The first glyph from `from` on with contours of its own and at least `bytes` of outline.
size_t simpleGlyph(const std::vector<unsigned char>& f, size_t bytes, size_t from = 1) {
    for (size_t g = from;; ++g) {
        const auto [at, length] = glyphOf(f, g);
        if (length >= bytes && static_cast<int16_t>(u16(f, at)) > 0) return g;
    }
}
// The Unicode character map of segments (format 4) the baker looks codes up in.
size_t segmentMap(const std::vector<unsigned char>& f) {
    const size_t cmap = tableOf(f, "cmap");
    for (size_t i = 0; i < u16(f, cmap + 2); ++i)
        if (u16(f, cmap + 4 + 8 * i) == 3 && u16(f, cmap + 6 + 8 * i) == 1) return cmap + u32(f, cmap + 8 + 8 * i);
    ADD_FAILURE() << "no Unicode map of segments";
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
             const size_t loca = tableOf(f, "loca");
             if (u16(f, tableOf(f, "head") + 50) != 0)  // long glyph locations
                 put32(f, loca + 4 * 40, 0x7fffffff);
             else
                 put16(f, loca + 2 * 40, 0xffff);
         },
         "glyph lies outside"},
        {"CFF outlines", [](auto& f) { std::memcpy(&f[0], "OTTO", 4); }, "CFF"},
        {"no glyph widths", [](auto& f) { put16(f, tableOf(f, "hhea") + 34, 0); }, "widths run past"},
        {"a glyph with more points than its outline holds",
         [](auto& f) {
             const size_t at = glyphOf(f, simpleGlyph(f, 12)).first;
             put16(f, at + 10 + 2 * (u16(f, at) - 1), 0xfff0);  // the last contour's end
         },
         "outline runs past"},
        {"a composite glyph made of itself",
         [](auto& f) {
             const size_t g = simpleGlyph(f, 16), at = glyphOf(f, g).first;
             put16(f, at, 0xffff);            // contours: a composite
             put16(f, at + 10, 0x0002);       // one part, placed by offsets of a byte each
             put16(f, at + 12, static_cast<uint32_t>(g));
         },
         "in a loop"},
        {"a composite glyph of a glyph that does not exist",
         [](auto& f) {
             const size_t at = glyphOf(f, simpleGlyph(f, 16)).first;
             put16(f, at, 0xffff);
             put16(f, at + 10, 0x0002);
             put16(f, at + 12, 0xfffe);
         },
         "does not exist"},
        {"a glyph's box turned inside out",
         [](auto& f) { put16(f, glyphOf(f, simpleGlyph(f, 12)).first + 2, 0x7000); }, "inside out"},
        {"a line of no height",
         [](auto& f) {
             put16(f, tableOf(f, "hhea") + 4, 0);
             put16(f, tableOf(f, "hhea") + 6, 0);
         },
         "no height"},
        {"a composite glyph that moves its part beyond a glyph's coordinates",
         [](auto& f) {
             const size_t part = simpleGlyph(f, 12), at = glyphOf(f, simpleGlyph(f, 20, part + 1)).first;
             put16(f, at, 0xffff);
             put16(f, at + 10, 0x000b);  // offsets of two bytes each, a scale
             put16(f, at + 12, static_cast<uint32_t>(part));
             put16(f, at + 14, 32000);
             put16(f, at + 16, 0);
             put16(f, at + 18, 0x7fff);  // twice the size, almost
         },
         "beyond the coordinates"},
        {"a character map whose search steps past its segments",
         [](auto& f) { put16(f, segmentMap(f) + 12, 0xfffe); }, "character map runs past"},
        {"a character map whose glyph list lies past its end",
         [](auto& f) {
             const size_t map = segmentMap(f), segments = u16(f, map + 6) / 2;
             put16(f, map + 16 + 6 * segments, 0xfff0);  // the first segment's glyph list offset
         },
         "character map runs past"},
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

// The fuzzer's small font (tools/make_fuzz_font.py) has an outline of every kind the baker
// reads: the check lets it through and the painter finds each glyph by its code.
TEST(FontCheck, ASmallFontOfEveryKindOfOutlineIsBaked) {
    render::UiPainter painter;
    std::string error;
    ASSERT_TRUE(painter.init(std::filesystem::path(SKY_SOURCE_DIR) / "fuzz/corpus/font/tiny.ttf", error)) << error;
    const float a = painter.measure("A", 10.0f);
    EXPECT_GT(a, 0.0f);
    EXPECT_FLOAT_EQ(painter.measure("c", 10.0f), a) << "the same glyph through the map's list";
    EXPECT_NEAR(painter.measure("C", 10.0f) / a, 1550.0f / 650.0f, 0.05f) << "the composite glyph's own width";

    // A map that sends 'A'..'C' past the font's last glyph is refused, not read past.
    std::ifstream in(std::filesystem::path(SKY_SOURCE_DIR) / "fuzz/corpus/font/tiny.ttf", std::ios::binary);
    std::vector<unsigned char> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t map = segmentMap(font), segments = u16(font, map + 6) / 2;
    put16(font, map + 16 + 4 * segments + 2 * 1, 1000);  // the second segment's index delta
    EXPECT_FALSE(painter.bakeFont(font, "tiny", error));
    EXPECT_NE(error.find("names glyphs it does not have"), std::string::npos) << error;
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
