#include "engine/render/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sky::render {
namespace {

struct Reader {
    const std::vector<unsigned char>& bytes;
    bool has(uint64_t at, uint64_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    uint32_t u16(uint64_t at) const { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); }
    uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
    int s16(uint64_t at) const { return static_cast<int16_t>(u16(at)); }
};

struct Outline {
    uint64_t offset = 0, length = 0;  // in the file
};

constexpr uint8_t kDeepestComposite = 8;

// Whether a Unicode character map of `length` bytes at `at` holds what its header says, in
// the formats the baker reads (0, 4, 6, 12, 13): its lookups stay inside it.
bool characterMapFits(const Reader& r, uint64_t at, uint64_t length, std::string& why) {
    auto runsPast = [&why] { return why = "a character map runs past its table", false; };
    const uint32_t format = r.u16(at);
    switch (format) {
    case 0:  // one byte per code, read within its own length
        return true;
    case 6:
        return (length >= 10 && 10 + uint64_t{2} * r.u16(at + 8) <= length) || runsPast();
    case 12:
    case 13:
        return (length >= 16 && 16 + uint64_t{12} * r.u32(at + 12) <= length) || runsPast();
    case 4: {
        if (length < 14) return runsPast();
        const uint64_t segments = r.u16(at + 6) / 2;
        // The binary search steps by the range shift, then by halves of the search range: in
        // a sound map the two add up to the segment count, so it stays among the segments.
        if (segments == 0 || 16 + 8 * segments > length || r.u16(at + 8) / 2 + r.u16(at + 12) / 2 > segments)
            return runsPast();
        for (uint64_t k = 0; k < segments; ++k) {
            const uint32_t last = r.u16(at + 14 + 2 * k), first = r.u16(at + 16 + 2 * segments + 2 * k);
            const uint64_t rangeAt = at + 16 + 6 * segments + 2 * k;
            const uint32_t offset = r.u16(rangeAt);
            if (offset == 0 || first > last) continue;
            if (rangeAt + offset + 2 * uint64_t{last - first} + 2 > at + length) return runsPast();
        }
        return true;
    }
    default:
        return why = "its character map is of a kind the baker cannot read", false;
    }
}

// Walks the glyph outlines as the baker will: a simple glyph's contour ends, instructions,
// flags (with their repeats) and coordinates lie within its own bytes; a composite's parts
// each name a glyph that exists and is sound in turn, without a loop, not nested too
// deeply, and placed where their points still fit the 16-bit coordinates the baker keeps.
struct OutlineWalk {
    const Reader& r;
    const std::vector<Outline>& outlines;
    std::string& why;
    struct Extent {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;  // the points', and the origin the baker starts at
        uint8_t nesting = 0;                            // composites within composites, below this glyph
    };
    std::vector<Extent> extents = std::vector<Extent>(outlines.size());
    enum class State : uint8_t { Unseen, Walking, Sound };
    std::vector<State> state = std::vector<State>(outlines.size(), State::Unseen);
    std::vector<uint8_t> flags;

    bool runsPast() { return why = "a glyph's outline runs past its data", false; }

    bool sound(uint32_t g, uint8_t level = 1) {
        if (state[g] == State::Sound) return true;
        if (state[g] == State::Walking) return why = "its composite glyphs refer to one another in a loop", false;
        const Outline& o = outlines[g];
        if (o.length == 0) return state[g] = State::Sound, true;  // a blank glyph, as the space
        if (o.length < 10) return runsPast();
        // The baker sizes the glyph's cell from the box in its header.
        if (r.s16(o.offset + 2) > r.s16(o.offset + 6) || r.s16(o.offset + 4) > r.s16(o.offset + 8))
            return why = "a glyph's box is turned inside out", false;
        const int contours = r.s16(o.offset);
        if (contours >= 0) {
            if (!simple(o, contours, extents[g])) return false;
            return state[g] = State::Sound, true;
        }
        if (level > kDeepestComposite) return why = "its composite glyphs nest too deeply", false;
        state[g] = State::Walking;
        if (!composite(o, level, extents[g])) return false;
        return state[g] = State::Sound, true;
    }

private:
    bool simple(const Outline& o, int contours, Extent& e) {
        if (contours == 0) return true;
        const uint64_t end = o.offset + o.length;
        uint64_t at = o.offset + 10;
        if (at + 2 * uint64_t(contours) + 2 > end) return runsPast();
        const uint64_t points = uint64_t{r.u16(at + 2 * uint64_t(contours - 1))} + 1;
        at += 2 * uint64_t(contours);
        at += 2 + r.u16(at);  // the instructions
        flags.clear();
        uint64_t coordinateBytes = 0;
        while (flags.size() < points) {
            if (at >= end) return runsPast();
            const uint8_t f = r.bytes[at++];
            uint64_t times = 1;
            if (f & 8) {
                if (at >= end) return runsPast();
                times += r.bytes[at++];
            }
            times = std::min<uint64_t>(times, points - flags.size());
            coordinateBytes += times * (((f & 2) ? 1 : (f & 16) ? 0 : 2) + ((f & 4) ? 1 : (f & 32) ? 0 : 2));
            flags.insert(flags.end(), times, f);
        }
        if (at + coordinateBytes > end) return runsPast();
        // A contour that starts off the curve takes its start from the point after it, which the
        // glyph's last point does not have. The contours start where the baker finds them.
        const uint64_t ends = o.offset + 10;
        for (uint64_t i = 0, next = 0, j = 0; i < points; ++i) {
            if (i != next || j == uint64_t(contours)) continue;
            if (!(flags[i] & 1)) {
                if (i + 1 == points) return why = "a glyph's last contour starts off its curve at its last point", false;
                if (flags[i + 1] & 1) ++i;
            }
            next = uint64_t{r.u16(ends + 2 * j)} + 1;
            ++j;
        }
        // The coordinates, summed as the baker sums them and kept in 16 bits.
        for (int axis = 0; axis < 2; ++axis) {
            const uint8_t shortStep = axis ? 4 : 2, sameOrPlus = axis ? 32 : 16;
            int32_t v = 0;
            float& lo = axis ? e.minY : e.minX;
            float& hi = axis ? e.maxY : e.maxX;
            for (const uint8_t f : flags) {
                if (f & shortStep) {
                    v += (f & sameOrPlus) ? r.bytes[at] : -int32_t{r.bytes[at]};
                    at += 1;
                } else if (!(f & sameOrPlus)) {
                    v += r.s16(at);
                    at += 2;
                }
                const float kept = static_cast<float>(static_cast<int16_t>(v));
                lo = std::min(lo, kept);
                hi = std::max(hi, kept);
            }
        }
        return true;
    }

    bool composite(const Outline& o, uint8_t level, Extent& e) {
        const uint64_t end = o.offset + o.length;
        uint64_t at = o.offset + 10;
        for (uint32_t f = 0x20; f & 0x20;) {  // while more parts follow
            if (at + 4 > end) return runsPast();
            f = r.u16(at);
            const uint32_t part = r.u16(at + 2);
            if (!(f & 2)) return why = "a composite glyph places a part by its points, which the baker cannot do", false;
            const uint64_t size = 4 + ((f & 1) ? 4 : 2) + ((f & 8) ? 2 : (f & 0x40) ? 4 : (f & 0x80) ? 8 : 0);
            if (at + size > end) return runsPast();
            if (part >= outlines.size()) return why = "a composite glyph names a glyph that does not exist", false;
            float m[6] = {1, 0, 0, 1, 0, 0};  // as the baker reads it: x' = a x + c y + dx, scaled
            uint64_t k = at + 4;
            if (f & 1) {
                m[4] = static_cast<float>(r.s16(k));
                m[5] = static_cast<float>(r.s16(k + 2));
                k += 4;
            } else {
                m[4] = static_cast<float>(static_cast<int8_t>(r.bytes[k]));
                m[5] = static_cast<float>(static_cast<int8_t>(r.bytes[k + 1]));
                k += 2;
            }
            auto f2dot14 = [&](uint64_t p) { return static_cast<float>(r.s16(p)) / 16384.0f; };
            if (f & 8) {
                m[0] = m[3] = f2dot14(k);
            } else if (f & 0x40) {
                m[0] = f2dot14(k);
                m[3] = f2dot14(k + 2);
            } else if (f & 0x80) {
                for (int j = 0; j < 4; ++j) m[j] = f2dot14(k + 2 * uint64_t(j));
            }
            at += size;
            if (!sound(part, static_cast<uint8_t>(level + 1))) return false;
            e.nesting = std::max<uint8_t>(e.nesting, static_cast<uint8_t>(extents[part].nesting + 1));
            if (e.nesting > kDeepestComposite) return why = "its composite glyphs nest too deeply", false;
            // Where the part's points land: the corners of its extent, moved as the baker moves them.
            const Extent& p = extents[part];
            const float sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
            for (const float x : {p.minX, p.maxX})
                for (const float y : {p.minY, p.maxY}) {
                    const float nx = sx * (m[0] * x + m[2] * y + m[4]), ny = sy * (m[1] * x + m[3] * y + m[5]);
                    if (!(nx >= -32768.0f && nx <= 32767.0f && ny >= -32768.0f && ny <= 32767.0f))
                        return why = "a composite glyph places a part beyond the coordinates a glyph can hold", false;
                    e.minX = std::min(e.minX, nx);
                    e.maxX = std::max(e.maxX, nx);
                    e.minY = std::min(e.minY, ny);
                    e.maxY = std::max(e.maxY, ny);
                }
        }
        return true;
    }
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
    // The glyphs are scaled to the line's height, from the ascent down to the descent.
    if (r.s16(hhea.offset + 4) - r.s16(hhea.offset + 6) <= 0) return why = "its line has no height", false;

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
        const uint32_t platform = r.u16(cmap.offset + 4 + uint64_t{8} * i), encoding = r.u16(cmap.offset + 6 + uint64_t{8} * i);
        const bool read = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));  // the Unicode maps
        if (read && !characterMapFits(r, cmap.offset + sub, length, why)) return false;
    }

    // Every glyph's outline lies inside the glyph data, in order.
    const uint32_t glyphs = r.u16(maxp.offset + 4);
    const bool longOffsets = r.u16(head.offset + 50) != 0;
    const uint64_t entrySize = longOffsets ? 4 : 2;
    if (entrySize * (uint64_t{glyphs} + 1) > loca.length) return why = "the glyph locations run past their table", false;
    const uint32_t widths = r.u16(hhea.offset + 34);
    if (widths == 0 || uint64_t{4} * widths + 2 * (uint64_t{std::max(glyphs, widths)} - widths) > hmtx.length)
        return why = "the glyph widths run past their table", false;
    std::vector<Outline> outlines(glyphs);
    uint64_t previous = 0;
    for (uint64_t g = 0; g <= glyphs; ++g) {
        const uint64_t at = longOffsets ? r.u32(loca.offset + 4 * g) : uint64_t{2} * r.u16(loca.offset + 2 * g);
        if (at < previous || at > glyf.length) return why = "a glyph lies outside the glyph data", false;
        if (g > 0) outlines[g - 1] = {glyf.offset + previous, at - previous};
        previous = at;
    }
    // Each outline holds what its header says it holds.
    OutlineWalk walk{r, outlines, why};
    for (uint32_t g = 0; g < glyphs; ++g)
        if (!walk.sound(g)) return false;
    start = static_cast<int>(base);
    return true;
}

}  // namespace sky::render
