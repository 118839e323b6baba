#pragma once
// Whether a file's bytes are a TrueType font the UI's glyph baker can read safely. The baker
// (stb_truetype) trusts its input: offsets past the end of the file, a missing table or a
// glyph index past the glyph data make it read outside the buffer. This walks what it will
// read first: the header, the table directory, the tables it uses, the character maps it
// looks codes up in, the glyph widths and locations, and each glyph's outline (composites
// naming glyphs that exist, with no loop).
#include <cstdint>
#include <string>
#include <vector>

namespace sky::render {

// True for a usable font, with `start` the offset of the font to read (the first of a
// collection); false with a short reason ("its table directory runs past the end").
bool soundFont(const std::vector<unsigned char>& font, int& start, std::string& why);

}  // namespace sky::render
