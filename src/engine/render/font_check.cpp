#include "engine/render/font_check.h"

#include <cstring>

namespace sky::render {
namespace {

struct Reader {
    const std::vector<unsigned char>& bytes;
    bool has(uint64_t at, uint64_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    uint32_t u16(uint64_t at) const { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); }
    uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
};

struct Table {
    uint64_t offset = 0, length = 0;
    bool present = false;
};

}  // namespace

bool soundFont(const std::vector<unsigned char>& font, int& start, std::string& why) {
    const Reader r{font};
    if (!r.has(0, 12)) return why = "it is too short for a font", false;
    uint64_t base = 0;
    if (r.u32(0) == 0x74746366u /* "ttcf": a collection, of which the first font */) {
        if (!r.has(12, 4) || r.u32(8) == 0) return why = "its collection header runs past the end", false;
        base = r.u32(12);
        if (!r.has(base, 12)) return why = "its first font lies past the end", false;
    }
    const uint32_t version = r.u32(base);
    if (version == 0x4f54544fu /* "OTTO" */) return why = "its outlines are CFF, not TrueType", false;
    if (version != 0x00010000u && version != 0x74727565u /* "true" */)
        return why = "it does not start as a TrueType font does", false;
    const uint32_t tables = r.u16(base + 4);
    if (!r.has(base + 12, uint64_t{16} * tables)) return why = "its table directory runs past the end", false;
    Table cmap, head, hhea, hmtx, maxp, loca, glyf;
    struct Wanted {
        const char* tag;
        Table* table;
    };
    const Wanted wanted[] = {{"cmap", &cmap}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                             {"maxp", &maxp}, {"loca", &loca}, {"glyf", &glyf}};
    for (uint32_t i = 0; i < tables; ++i) {
        const uint64_t entry = base + 12 + uint64_t{16} * i;
        const Table t{r.u32(entry + 8), r.u32(entry + 12), true};
        if (!r.has(t.offset, t.length)) return why = "a table runs past the end", false;
        for (const Wanted& w : wanted)
            if (std::memcmp(&font[entry], w.tag, 4) == 0) *w.table = t;
    }
    for (const Wanted& w : wanted)
        if (!w.table->present) return why = std::string("it has no '") + w.tag + "' table", false;
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
        return why = "a table is too short", false;

    // The character map's subtables lie inside it, each with its own length.
    const uint32_t maps = r.u16(cmap.offset + 2);
    if (uint64_t{4} + uint64_t{8} * maps > cmap.length) return why = "the character map runs past its table", false;
    for (uint32_t i = 0; i < maps; ++i) {
        const uint64_t sub = r.u32(cmap.offset + 4 + uint64_t{8} * i + 4);
        if (sub + 4 > cmap.length) return why = "a character map lies outside its table", false;
        const uint32_t format = r.u16(cmap.offset + sub);
        const uint64_t length = format >= 8 ? (sub + 8 <= cmap.length ? r.u32(cmap.offset + sub + 4) : ~uint64_t{0})
                                            : r.u16(cmap.offset + sub + 2);
        if (length > cmap.length - sub) return why = "a character map runs past its table", false;
    }

    // Every glyph's outline lies inside the glyph data, in order.
    const uint32_t glyphs = r.u16(maxp.offset + 4);
    const bool longOffsets = r.u16(head.offset + 50) != 0;
    const uint64_t entrySize = longOffsets ? 4 : 2;
    if (entrySize * (uint64_t{glyphs} + 1) > loca.length) return why = "the glyph locations run past their table", false;
    if (uint64_t{4} * r.u16(hhea.offset + 34) > hmtx.length) return why = "the glyph widths run past their table", false;
    uint64_t previous = 0;
    for (uint64_t g = 0; g <= glyphs; ++g) {
        const uint64_t at = longOffsets ? r.u32(loca.offset + 4 * g) : uint64_t{2} * r.u16(loca.offset + 2 * g);
        if (at < previous || at > glyf.length) return why = "a glyph lies outside the glyph data", false;
        previous = at;
    }
    start = static_cast<int>(base);
    return true;
}

}  // namespace sky::render
