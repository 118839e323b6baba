/*
 * Builds a one-channel atlas of font glyphs and procedurally drawn icons, then turns the world's
 * UI into a list of coloured, textured triangles. init() has to succeed first, because it fills
 * the atlas, the glyph metrics and the white texel that drawing reads; begin() then starts a frame
 * with an empty list. paintWorld() walks the canvases and after them the overlays, and their
 * shapes and text end in quad4(), which appends vertices in paint order, so later calls cover
 * earlier ones. Positions are pixels with y up while atlas rows run downwards, so a quad's lower
 * edge is paired with the larger v.
 */
#include "engine/render/ui_painter.h"

#include "engine/render/font_check.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

#include "engine/screen_overlays.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"

namespace sky::render {
namespace {

constexpr int kFontRows = 768;  // the glyphs fill the top three quarters of the atlas
// Sprite cells are 64 texels square and sit in the rows below the glyphs. With 768 rows making
// three quarters, the atlas is 1024 texels a side, which gives 16 cells per row and four rows of
// them.
constexpr int kCell = 64;
constexpr int kCellsPerRow = UiPainter::kAtlasSize / kCell;
constexpr float kPanelCorner = 24.0f;  // texels of the rounded corner in the panel cell
constexpr float kPi = 3.14159265358979f;

// ---- procedural sprites: inside tests in -1..1, y up --------------------------------------

bool inCircle(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool inBox(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// Half extents hx, hy and corner radius r, centred on the origin. qx and qy measure how far the
// point lies beyond the inner box that touches the corner centres; they are zero along the
// straight sides, so the radius test cuts only the corners.
bool inRoundBox(float x, float y, float hx, float hy, float r) {
    const float qx = std::max(std::abs(x) - (hx - r), 0.0f), qy = std::max(std::abs(y) - (hy - r), 0.0f);
    return std::abs(x) <= hx && std::abs(y) <= hy && qx * qx + qy * qy <= r * r;
}
// Projects the point onto the line through a and b and clamps t to 0..1, so beyond an end the
// distance is to that end point. Comparing the result with a width therefore gives a stroke with
// round caps. The ends must differ, or the division is by zero.
float segmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    const float ex = x - ax - t * dx, ey = y - ay - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}
// Each cross product tells on which side of an edge the point lies. The point is inside unless
// both signs occur, so the corners may be given in either winding, and a point exactly on an edge
// counts as inside.
bool inTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    const float d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}
// Even-odd rule: counts the edges crossed by a ray running towards +x and flips the answer at each
// one. The first half of the test accepts only edges whose ends lie on different sides of y, which
// also keeps the division away from horizontal edges.
bool inPolygon(float x, float y, const float* px, const float* py, int n) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
    return inside;
}
// The shaft reaches 0.02 into the head so that no gap can show between the two. The other arrows
// reuse this test by turning the sample point instead of the shape.
bool arrowUp(float x, float y) {
    return inTriangle(x, y, 0.0f, 0.7f, -0.62f, 0.0f, 0.62f, 0.0f) || inBox(x, y, -0.22f, -0.65f, 0.22f, 0.02f);
}

using Shape = bool (*)(float, float);

bool shapeWhite(float, float) { return true; }
bool shapePanel(float x, float y) {
    // 64 texels with a 24-texel corner radius: in unit terms the radius is 0.75.
    return inRoundBox(x, y, 1.0f, 1.0f, 2.0f * kPanelCorner / kCell);
}
bool shapeDisc(float x, float y) { return inCircle(x, y, 0, 0, 0.97f); }
bool shapeArrowUp(float x, float y) { return arrowUp(x, y); }
bool shapeArrowDown(float x, float y) { return arrowUp(x, -y); }
// For the tip of a left arrow, (-0.7, 0), the swapped arguments are (0, 0.7), which is the tip of
// the upward one.
bool shapeArrowLeft(float x, float y) { return arrowUp(y, -x); }
bool shapeArrowRight(float x, float y) { return arrowUp(-y, x); }
bool shapeLock(float x, float y) {
    // The body is centred at y = -0.32 and spans -0.82 to 0.18, with a round keyhole and a slot
    // below it cut out.
    const bool body = inRoundBox(x, y + 0.32f, 0.62f, 0.5f, 0.12f) && !inCircle(x, y, 0.0f, -0.25f, 0.13f) &&
                      !inBox(x, y, -0.05f, -0.55f, 0.05f, -0.3f);
    // Squared distance from the centre of the shackle, compared with squared radii to spare a
    // root. Only the upper half of the ring is kept; the legs below have the same inner and outer
    // edges, 0.27 and 0.44, and carry it down into the body.
    const float r2 = x * x + (y - 0.18f) * (y - 0.18f);
    const bool shackle = y >= 0.15f && r2 <= 0.44f * 0.44f && r2 >= 0.27f * 0.27f;
    const bool legs = (inBox(x, y, -0.44f, 0.0f, -0.27f, 0.2f) || inBox(x, y, 0.27f, 0.0f, 0.44f, 0.2f));
    return body || shackle || legs;
}
bool shapeCheck(float x, float y) {
    return segmentDistance(x, y, -0.62f, 0.02f, -0.18f, -0.45f) <= 0.15f ||
           segmentDistance(x, y, -0.18f, -0.45f, 0.65f, 0.55f) <= 0.15f;
}
// Ten corners, 36 degrees apart from the top, alternate between the outer radius 0.98 and the
// inner 0.42. The shift of 0.06 downwards balances the figure in its cell: the top point lands at
// 0.92.
bool shapeStar(float x, float y) {
    float px[10], py[10];
    for (int k = 0; k < 10; ++k) {
        const float a = kPi / 2.0f + kPi * static_cast<float>(k) / 5.0f;
        const float r = k % 2 ? 0.42f : 0.98f;
        px[k] = std::cos(a) * r;
        py[k] = std::sin(a) * r - 0.06f;
    }
    return inPolygon(x, y, px, py, 10);
}
// A rim from 0.78 to 0.95, an empty groove from 0.7, and a face inside it. Multiplying the
// coordinates by 1.6 shrinks the star to a radius of about 0.61, so its points stay within the
// face.
bool shapeCoin(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.95f) return false;
    if (r > 0.7f && r < 0.78f) return false;
    // A star stamped out of the middle.
    return r >= 0.7f || !shapeStar(x * 1.6f, y * 1.6f);
}
bool shapeGear(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (r < 0.28f) return false;
    if (r < 0.64f) return true;
    const float a = std::atan2(y, x);
    // Turns the angle into eighths of a turn and keeps the fraction; a tooth fills the first half
    // of each. The added 8 keeps the value positive, as fmod would otherwise return negative
    // fractions, and the 0.25 centres a tooth on angle zero: there the fraction is 0.25, the
    // middle of 0..0.5.
    const float tooth = std::fmod(a / (2.0f * kPi) * 8.0f + 8.25f, 1.0f);
    return r < 0.92f && tooth < 0.5f;
}
bool shapePause(float x, float y) { return inBox(x, y, -0.55f, -0.65f, -0.15f, 0.65f) || inBox(x, y, 0.15f, -0.65f, 0.55f, 0.65f); }
bool shapeFire(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    const bool ring = r > 0.5f && r < 0.66f;
    const bool cross = (std::abs(x) < 0.07f || std::abs(y) < 0.07f) && r < 0.92f && r > 0.25f;
    return ring || cross || r < 0.12f;
}
bool shapeWater(float x, float y) {
    return inCircle(x, y, 0.0f, -0.28f, 0.5f) || inTriangle(x, y, 0.0f, 0.85f, -0.46f, -0.12f, 0.46f, -0.12f);
}
bool shapePlay(float x, float y) { return inTriangle(x, y, -0.45f, 0.7f, -0.45f, -0.7f, 0.7f, 0.0f); }
bool shapeHome(float x, float y) {
    return inTriangle(x, y, 0.0f, 0.8f, -0.85f, 0.05f, 0.85f, 0.05f) ||
           (inBox(x, y, -0.55f, -0.75f, 0.55f, 0.1f) && !inBox(x, y, -0.15f, -0.75f, 0.15f, -0.25f));
}
bool shapeRestart(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    const float a = std::atan2(y, x);
    // The ring is left open between 0.2 and 1.2 radians, and the triangle beside that gap turns
    // the open end into an arrowhead.
    const bool ring = r > 0.45f && r < 0.68f && !(a > 0.2f && a < 1.2f);
    return ring || inTriangle(x, y, 0.3f, 0.2f, 0.95f, 0.25f, 0.62f, 0.78f);
}
bool shapeClose(float x, float y) {
    return segmentDistance(x, y, -0.6f, -0.6f, 0.6f, 0.6f) < 0.15f || segmentDistance(x, y, -0.6f, 0.6f, 0.6f, -0.6f) < 0.15f;
}
// Two triangles share the centre line from nose to tail notch, because the outline is concave at
// the tail and one triangle could not cover it.
bool shapePlaneMarker(float x, float y) {
    return inTriangle(x, y, 0.0f, 0.9f, -0.7f, -0.7f, 0.0f, -0.35f) || inTriangle(x, y, 0.0f, 0.9f, 0.0f, -0.35f, 0.7f, -0.7f);
}
bool shapeSoundOn(float x, float y) {
    const bool speaker = inBox(x, y, -0.8f, -0.25f, -0.45f, 0.25f) || inTriangle(x, y, -0.5f, 0.0f, 0.0f, 0.65f, 0.0f, -0.65f);
    const float r = std::sqrt((x - 0.05f) * (x - 0.05f) + y * y);
    // Two arcs around x = 0.05, cut to 0.8 radians either side of the +x axis, so they open away
    // from the speaker.
    const bool waves = x > 0.12f && std::abs(std::atan2(y, x - 0.05f)) < 0.8f &&
                       ((r > 0.3f && r < 0.42f) || (r > 0.55f && r < 0.67f));
    return speaker || waves;
}
bool shapeSoundOff(float x, float y) {
    const bool speaker = inBox(x, y, -0.8f, -0.25f, -0.45f, 0.25f) || inTriangle(x, y, -0.5f, 0.0f, 0.0f, 0.65f, 0.0f, -0.65f);
    return speaker || segmentDistance(x, y, 0.2f, -0.35f, 0.8f, 0.35f) < 0.1f || segmentDistance(x, y, 0.2f, 0.35f, 0.8f, -0.35f) < 0.1f;
}
bool shapeRing(float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    return r > 0.72f && r < 0.95f;
}

bool shapePointer(float x, float y) {
    // An arrowhead pointing up with a notch in its tail: it reads as a direction at any turn.
    return inTriangle(x, y, 0.0f, 0.95f, -0.8f, -0.75f, 0.0f, -0.3f) ||
           inTriangle(x, y, 0.0f, 0.95f, 0.0f, -0.3f, 0.8f, -0.75f);
}

// A plane seen from the side, its nose raised, and an arrow going up beside the nose: what a
// steering button does to the nose. Mirrored top to bottom it is the nose going down.
bool shapeNoseUp(float x, float y) {
    const bool fuselage = segmentDistance(x, y, -0.85f, -0.55f, 0.25f, 0.05f) < 0.12f;
    const bool fin = inTriangle(x, y, -0.9f, -0.55f, -0.62f, -0.42f, -0.92f, -0.12f);
    const bool wing = segmentDistance(x, y, -0.35f, -0.5f, -0.1f, -0.05f) < 0.08f;
    const bool shaft = inBox(x, y, 0.52f, -0.45f, 0.68f, 0.4f);
    const bool head = inTriangle(x, y, 0.6f, 0.92f, 0.3f, 0.38f, 0.9f, 0.38f);
    return fuselage || fin || wing || shaft || head;
}
bool shapeNoseDown(float x, float y) { return shapeNoseUp(x, -y); }

// Links an atlas cell to the test that decides which samples in it are covered. A Shape takes
// coordinates in -1..1 with y up, and init() calls it 16 times per texel.
struct SpriteDraw {
    int cell;
    Shape shape;
};
// The cell numbers are referred to by kSprites, and cells 0, 1 and 2 also by number in init(),
// roundedRect() and disc(). Renumbering a row means changing those too, and a number used twice
// would let the later shape overwrite the earlier one.
const SpriteDraw kCells[] = {
    {0, shapeWhite},      {1, shapePanel},     {2, shapeDisc},       {3, shapeArrowUp},   {4, shapeArrowDown},
    {5, shapeArrowLeft},  {6, shapeArrowRight}, {7, shapeLock},      {8, shapeCheck},     {9, shapeStar},
    {10, shapeCoin},      {11, shapeGear},     {12, shapePause},     {13, shapeFire},     {14, shapeWater},
    {15, shapePlay},      {16, shapeHome},     {17, shapeRestart},   {18, shapeClose},    {19, shapePlaneMarker},
    {20, shapeSoundOn},   {21, shapeSoundOff}, {22, shapeRing},     {23, shapePointer},
    {24, shapeNoseUp},    {25, shapeNoseDown},
};

// Top left texel of a cell, below the glyph rows. Cell 19 is column 3 of the second row: (3 * 64,
// 768 + 64) = (192, 832).
Vec2 cellOrigin(int cell) {
    return Vec2(static_cast<float>((cell % kCellsPerRow) * kCell), static_cast<float>(kFontRows + (cell / kCellsPerRow) * kCell));
}

// Clamping comes first, since a colour above 1 would otherwise wrap round when cut to eight bits.
// 0.5 becomes 128, as lround rounds halves away from zero.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// The next code point of UTF-8 text; malformed bytes read as themselves.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    // i must be inside s; callers check this before calling. Each path below moves i on by at
    // least one byte, so loops over a string end even on malformed text.
    const auto c = static_cast<unsigned char>(s[i]);
    // The last byte of the view is returned as it is, whatever it starts, so the two-byte case
    // below never reads past the end.
    if (c < 0x80 || i + 1 >= s.size()) {
        ++i;
        return c;
    }
    // Two bytes carry 5 + 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9. The second byte is not
    // checked for being a continuation byte.
    if ((c & 0xE0) == 0xC0) {
        const uint32_t cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        i += 2;
        return cp;
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
        const uint32_t cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        i += 3;
        return cp;
    }
    // Reached by stray continuation bytes, by lead bytes of four-byte characters and by a
    // three-byte character cut short. Only one byte is consumed, so reading picks up again at the
    // next.
    ++i;
    return '?';
}

Vec4 scaledColor(Vec4 c, float k) { return Vec4(Vec3(c) * k, c.a); }
// Look of a control that cannot be used. The weighted brightness is squeezed into 0.25..0.85, so
// neither black nor white keeps full contrast, and the alpha drops to 70 percent. Pure red has
// brightness 0.3 and becomes a grey of 0.43.
Vec4 greyed(Vec4 c) {
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return Vec4(Vec3(l * 0.6f + 0.25f), c.a * 0.7f);
}

}  // namespace

// Sprite names as images give them, with the cell to draw and the way to draw it. Several names
// may share a cell. Picture rows hold cell 0 only as a filler: sprite() hands them to picture()
// before it looks at the cell.
const UiPainter::SpriteCell UiPainter::kSprites[] = {
    {"panel", 1, SpriteKind::Panel},       {"button", 1, SpriteKind::Panel},   {"banner", 1, SpriteKind::Panel},
    {"bar", 1, SpriteKind::Panel},         {"map", 1, SpriteKind::Panel},      {"loading", 1, SpriteKind::Panel},
    {"rounded", 1, SpriteKind::Panel},     {"circle", 2, SpriteKind::Icon},    {"disc", 2, SpriteKind::Icon},
    {"arrow_up", 3, SpriteKind::IconOnDisc}, {"arrow_down", 4, SpriteKind::IconOnDisc},
    {"arrow_left", 5, SpriteKind::IconOnDisc}, {"arrow_right", 6, SpriteKind::IconOnDisc},
    {"lock", 7, SpriteKind::Icon},         {"check", 8, SpriteKind::Icon},     {"star", 9, SpriteKind::Icon},
    {"coin", 10, SpriteKind::Icon},        {"gear", 11, SpriteKind::IconOnDisc}, {"pause", 12, SpriteKind::IconOnDisc},
    {"fire", 13, SpriteKind::IconOnDisc},  {"water", 14, SpriteKind::IconOnDisc}, {"play", 15, SpriteKind::Icon},
    {"home", 16, SpriteKind::Icon},        {"restart", 17, SpriteKind::Icon},  {"close", 18, SpriteKind::Icon},
    {"plane_marker", 19, SpriteKind::Icon}, {"sound_on", 20, SpriteKind::Icon}, {"sound_off", 21, SpriteKind::Icon},
    {"ring", 22, SpriteKind::Icon},        {"pointer", 23, SpriteKind::Icon},
    {"nose_up", 24, SpriteKind::IconOnDisc}, {"nose_down", 25, SpriteKind::IconOnDisc},
    {"logo", 0, SpriteKind::Picture},      {"mode_missions", 0, SpriteKind::Picture},
    {"mode_landings", 0, SpriteKind::Picture}, {"mode_marker", 0, SpriteKind::Picture},
    {"mode_hills", 0, SpriteKind::Picture},
};

// "glow" is tested apart because sprite() builds it from plain rectangles and it has no row in the
// table. Keep the two functions in step when adding such a name.
bool UiPainter::knownSprite(std::string_view name) {
    if (name == "glow") return true;
    for (const SpriteCell& s : kSprites)
        if (name == s.name) return true;
    return false;
}

bool UiPainter::init(const std::filesystem::path& fontFile, std::string& error) {
    std::ifstream in(fontFile, std::ios::binary);
    if (!in) {
        error = "cannot open the font " + fontFile.string();
        return false;
    }
    const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Has to run before the sprites are drawn: it sizes and clears the atlas, which would wipe
    // cells written earlier.
    if (!bakeFont(font, fontFile.string(), error)) return false;
    // Sprites, 4 x 4 samples a texel for smooth edges.
    for (const SpriteDraw& d : kCells) {
        const Vec2 o = cellOrigin(d.cell);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        // Centre of the sub-sample mapped to -1..1. For x = 0, sx = 0 this is
                        // 0.125 / 64 * 2 - 1, about -0.996. v runs the other way, because texel
                        // row 0 is the top of the cell and shapes have y up.
                        const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / kCell * 2.0f - 1.0f;
                        const float v = 1.0f - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / kCell * 2.0f;
                        hits += d.shape(u, v) ? 1 : 0;
                    }
                // Coverage becomes the texel's value: all 16 samples give 255, half of them 127.
                atlas_[static_cast<size_t>(o.y + static_cast<float>(y)) * kAtlasSize + static_cast<size_t>(o.x + static_cast<float>(x))] =
                    static_cast<uint8_t>(hits * 255 / 16);
            }
    }
    // The middle of the all-white cell, 32 texels from its edges, so texture filtering cannot mix
    // in a neighbour when fill() samples it.
    whiteUv_ = (cellOrigin(0) + Vec2(kCell * 0.5f)) / static_cast<float>(kAtlasSize);
    // Room for 4000 quads of six vertices, so that ordinary growth needs no reallocation; begin()
    // clears the list but keeps this capacity.
    vertices_.reserve(24000);
    return true;
}

// Checks the font, packs codes 32..255 into the upper rows of the atlas, and stores per glyph what
// text() needs. On failure it sets error and returns false, and the painter must not be used for
// text.
bool UiPainter::bakeFont(const std::vector<unsigned char>& font, const std::string& name, std::string& error) {
    std::string why;
    int start = 0;
    stbtt_fontinfo info;
    // The check comes before stb_truetype sees the data, because that library does not
    // bounds-check the file it parses. why stays empty when it is stbtt_InitFont that refuses,
    // hence the conditional brackets in the message.
    if (!soundFont(font, start, why) || !stbtt_InitFont(&info, font.data(), start)) {
        error = "the font " + name + " is not a usable TrueType font" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    // The baker takes a code's glyph number from the map as it stands.
    for (int code = 32; code < 256; ++code)
        if (stbtt_FindGlyphIndex(&info, code) >= info.numGlyphs) {
            error = "the font " + name + " is not a usable TrueType font (its character map names glyphs it does not have)";
            return false;
        }
    atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    stbtt_pack_context pack;
    // The packer is told of kFontRows rows only, which keeps glyphs out of the sprite cells below.
    // Two texels of padding separate neighbours, so filtering does not bleed from one glyph into
    // the next.
    if (!stbtt_PackBegin(&pack, atlas_.data(), kAtlasSize, kFontRows, 0, 2, nullptr)) {
        error = "cannot pack the font atlas";
        return false;
    }
    // Glyphs are rasterised at twice the density in both directions, which keeps them smooth at
    // fractional positions and larger sizes. Their offsets and advances are still in pixels at
    // baseSize_.
    stbtt_PackSetOversampling(&pack, 2, 2);
    stbtt_packedchar chars[224];
    stbtt_pack_range range{};
    range.font_size = baseSize_;
    range.first_unicode_codepoint_in_range = 32;
    range.num_chars = 224;
    range.chardata_for_range = chars;
    const bool packed = stbtt_PackFontRanges(&pack, font.data(), 0, &range, 1) != 0;
    // Frees the packer's working memory, so it must run before the failure return below as well.
    stbtt_PackEnd(&pack);
    if (!packed) {
        error = "the font " + name + " does not fit the atlas";
        return false;
    }
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    for (int i = 0; i < 224; ++i) {
        const stbtt_packedchar& c = chars[i];
        // Texel corners become texture coordinates. The offsets stay relative to the pen on the
        // baseline, with y down as the library gives them; text() flips them.
        glyphs_[static_cast<size_t>(i)] = {c.x0 * inv, c.y0 * inv, c.x1 * inv, c.y1 * inv, c.xoff, c.yoff,
                                           c.xoff2, c.yoff2, c.xadvance};
    }
    // The descent is negative for parts below the baseline, which is why text() subtracts it when
    // it works out the line height.
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, baseSize_);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;
    return true;
}

// Call once per frame before painting. The size is kept for the overlays, which are laid out
// against the whole screen and not against a canvas.
void UiPainter::begin(Vec2 screen) {
    screen_ = screen;
    vertices_.clear();
}

void UiPainter::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Vec4 color) {
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    quad4(corners, u0, v0, u1, v1, color);
}

// Corners go round the quad: the first takes (u0, v0), the second (u1, v0), the third (u1, v1),
// the fourth (u0, v1). Two triangles share the diagonal from first to third.
void UiPainter::quad4(const Vec2 (&p)[4], float u0, float v0, float u1, float v1, Vec4 color) {
    const uint8_t c[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    // Tested after rounding, so alpha below about 0.002 also adds no vertices.
    if (c[3] == 0) return;
    const UiVertex a{p[0].x, p[0].y, u0, v0, {c[0], c[1], c[2], c[3]}};
    const UiVertex b{p[1].x, p[1].y, u1, v0, {c[0], c[1], c[2], c[3]}};
    const UiVertex d{p[2].x, p[2].y, u1, v1, {c[0], c[1], c[2], c[3]}};
    const UiVertex e{p[3].x, p[3].y, u0, v1, {c[0], c[1], c[2], c[3]}};
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(d);
    vertices_.push_back(a);
    vertices_.push_back(d);
    vertices_.push_back(e);
}

void UiPainter::fill(const Rect& r, Vec4 color) {
    quad(r.min.x, r.min.y, r.max().x, r.max().y, whiteUv_.x, whiteUv_.y, whiteUv_.x, whiteUv_.y, color);
}

// Draws the panel cell as nine patches: corners keep their shape while edges and middle stretch.
// fillAmount cuts the width from the right, for progress bars; the radius still comes from the
// whole rectangle, so a bar keeps its corner height as it fills.
void UiPainter::roundedRect(const Rect& r, float radius, Vec4 color, float fillAmount) {
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return;
    Rect shown = r;
    shown.size.x *= clamp01(fillAmount);
    if (shown.size.x <= 0.0f) return;
    // Opposite corners may not overlap: a 200 x 40 rectangle asking for 30 gets 20, which makes
    // the ends half circles.
    const float rad = std::min({radius, r.size.x * 0.5f, r.size.y * 0.5f});
    const float inv = 1.0f / kAtlasSize;
    const Vec2 o = cellOrigin(1);
    // Texel columns/rows of the cell: edge, corner end, far corner start, far edge.
    const float tu[4] = {(o.x + 0.5f) * inv, (o.x + kPanelCorner) * inv, (o.x + kCell - kPanelCorner) * inv,
                         (o.x + kCell - 0.5f) * inv};
    const float tv[4] = {(o.y + kCell - 0.5f) * inv, (o.y + kCell - kPanelCorner) * inv, (o.y + kPanelCorner) * inv,
                         (o.y + 0.5f) * inv};  // bottom of the screen is the bottom of the cell
    const float right = shown.max().x;
    float xs[4] = {shown.min.x, shown.min.x + rad, std::max(shown.min.x + rad, right - rad), right};
    // Too short for two full corners, so both meet in the middle and are squeezed. With a radius
    // of 20 and 30 pixels shown, each is 15 wide, and the middle column has no width and is
    // skipped below.
    if (right - shown.min.x < 2.0f * rad) xs[1] = xs[2] = shown.min.x + (right - shown.min.x) * 0.5f;
    const float ys[4] = {r.min.y, r.min.y + rad, r.max().y - rad, r.max().y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                quad(xs[i], ys[j], xs[i + 1], ys[j + 1], tu[i], tv[j], tu[i + 1], tv[j + 1], color);
}

void UiPainter::disc(Vec2 c, float radius, Vec4 color) {
    const float inv = 1.0f / kAtlasSize;
    const Vec2 o = cellOrigin(2);
    quad(c.x - radius, c.y - radius, c.x + radius, c.y + radius, o.x * inv, (o.y + kCell) * inv, (o.x + kCell) * inv,
         o.y * inv, color);
}

// Draws a named sprite into r and returns false for a name it does not know, so that the caller
// can put something else there. fillAmount cuts panels from the right and icons from the top; glow
// and pictures do not use it.
bool UiPainter::sprite(std::string_view name, const Rect& r, Vec4 color, float fillAmount) {
    if (name == "glow") {
        // A glow along the edges, fading inwards in bands: the screen lights up at its rim and
        // leaves the middle, where the player looks, clear.
        constexpr int kBands = 6;
        // The six bands together take 14 percent of the shorter side. On a 720 pixel high screen
        // each is 16.8 pixels, and alpha falls from full at the rim to a sixth in the innermost.
        const float band = std::min(r.size.x, r.size.y) * 0.14f / kBands;
        for (int k = 0; k < kBands; ++k) {
            const float inset = band * static_cast<float>(k);
            const Vec4 c(Vec3(color), color.a * (1.0f - static_cast<float>(k) / kBands));
            const Vec2 lo = r.min + Vec2(inset), hi = r.max() - Vec2(inset);
            fill(Rect{lo, Vec2(hi.x - lo.x, band)}, c);
            fill(Rect{Vec2(lo.x, hi.y - band), Vec2(hi.x - lo.x, band)}, c);
            // The side strips stop one band short at both ends, where the top and bottom strips
            // already cover the corners; overlapping translucent fills would show as brighter
            // squares.
            fill(Rect{Vec2(lo.x, lo.y + band), Vec2(band, hi.y - lo.y - 2.0f * band)}, c);
            fill(Rect{Vec2(hi.x - band, lo.y + band), Vec2(band, hi.y - lo.y - 2.0f * band)}, c);
        }
        return true;
    }
    for (const SpriteCell& s : kSprites) {
        if (name != s.name) continue;
        if (s.kind == SpriteKind::Picture) return picture(name, r, color);
        if (s.kind == SpriteKind::Panel) {
            roundedRect(r, std::min(r.size.x, r.size.y) * 0.22f, color, fillAmount);
            if (name == "map") {
                // A faint grid, so it reads as a map and the marker's place can be judged.
                const Vec4 line(1.0f, 1.0f, 1.0f, 0.18f * std::min(1.0f, color.a * 2.0f));
                const float t = std::max(1.0f, std::min(r.size.x, r.size.y) * 0.006f);
                for (int k = 1; k < 4; ++k) {
                    const float f = static_cast<float>(k) / 4.0f;
                    fill(Rect{Vec2(r.min.x + r.size.x * f - t * 0.5f, r.min.y + r.size.y * 0.06f), Vec2(t, r.size.y * 0.88f)}, line);
                    fill(Rect{Vec2(r.min.x + r.size.x * 0.06f, r.min.y + r.size.y * f - t * 0.5f), Vec2(r.size.x * 0.88f, t)}, line);
                }
            }
            return true;
        }
        const float side = std::min(r.size.x, r.size.y);
        const Vec2 c = r.center();
        if (s.kind == SpriteKind::IconOnDisc) {
            // A dark translucent disc behind the icon keeps it visible over bright and dark
            // scenery. For this kind only the alpha of color counts: ring and icon are white.
            disc(c, side * 0.5f, Vec4(0.05f, 0.07f, 0.12f, 0.42f * std::min(1.0f, color.a * 1.5f)));
            const Vec4 ring(1.0f, 1.0f, 1.0f, color.a * 0.9f);
            // Calls back into this function once; "ring" is a plain Icon, so it goes no deeper.
            sprite("ring", r, ring);
        }
        const float half = s.kind == SpriteKind::IconOnDisc ? side * 0.3f : side * 0.5f;
        const float inv = 1.0f / kAtlasSize;
        const Vec2 o = cellOrigin(s.cell);
        // Vertical fill: a lock or a star fills from the bottom up.
        const float f = clamp01(fillAmount);
        // The top edge and its texture row are cut by the same share, so the image is uncovered
        // and not squashed. At f = 0.25 with half = 32, the lowest 16 pixels show the lowest 16
        // texel rows.
        const float y1 = c.y - half + 2.0f * half * f;
        const float v1 = (o.y + kCell) * inv - kCell * inv * f;
        quad(c.x - half, c.y - half, c.x + half, y1, o.x * inv, (o.y + kCell) * inv, (o.x + kCell) * inv, v1,
             s.kind == SpriteKind::IconOnDisc ? Vec4(1.0f, 1.0f, 1.0f, std::min(1.0f, color.a + 0.3f)) : color);
        return true;
    }
    return false;
}

// Draws an icon turned about the centre of r, counter-clockwise for positive degrees: at 90 an
// upward pointer points left. Kinds other than Icon return false, and paintNode() then draws them
// upright through sprite().
bool UiPainter::turnedSprite(std::string_view name, const Rect& r, Vec4 color, float degrees) {
    for (const SpriteCell& s : kSprites) {
        if (name != s.name || s.kind != SpriteKind::Icon) continue;
        const float half = std::min(r.size.x, r.size.y) * 0.5f;
        const float a = degrees * kPi / 180.0f;
        // ax and ay are the icon's own right and up directions, each half a side long; ay is ax
        // turned by a quarter.
        const Vec2 c = r.center(), ax(std::cos(a) * half, std::sin(a) * half), ay(-ax.y, ax.x);
        const Vec2 corners[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
        const float inv = 1.0f / kAtlasSize;
        const Vec2 o = cellOrigin(s.cell);
        quad4(corners, o.x * inv, (o.y + kCell) * inv, (o.x + kCell) * inv, o.y * inv, color);
        return true;
    }
    return false;
}

const UiPainter::Glyph* UiPainter::glyph(uint32_t cp) const {
    // Whatever was not baked shows as a question mark, so the index stays within the 224 glyphs
    // and the result is never null.
    if (cp < 32 || cp > 255) cp = '?';
    return &glyphs_[cp - 32];
}

// Sums the advances of one line without kerning, just as text() places glyphs. A newline is not
// treated specially here: it has no glyph and counts as a question mark.
float UiPainter::measure(std::string_view s, float size) const {
    const float k = size / baseSize_;
    float w = 0.0f;
    for (size_t i = 0; i < s.size();) w += glyph(nextCodepoint(s, i))->advance * k;
    return w;
}

// Lays out spans of different sizes as one running text, in two passes: the first finds the lines
// with their widths and largest sizes, the second places the glyphs. The first must finish before
// the second, because vertical alignment needs the total height. Text past 24 lines is dropped,
// and nothing is clipped to r.
void UiPainter::text(const TextSpan* spans, int count, const Rect& r, TextAlignment align, Vec4 color, bool wrap) {
    // Reset at once, so text that draws no glyph leaves empty bounds and not those of the call
    // before.
    lastTextBounds_ = {};
    struct Cursor {
        int span = 0;
        size_t byte = 0;
    };
    struct Line {
        Cursor from, to;
        float width = 0.0f;
        float size = 0.0f;
    };
    constexpr int kMaxLines = 24;
    Line lines[kMaxLines];
    int lineCount = 0;
    const float maxWidth = wrap ? std::max(r.size.x, 1.0f) : 1e30f;

    // Break into lines at spaces (and newlines) where the next word would overflow.
    Cursor at{};
    auto ended = [&](const Cursor& c) { return c.span >= count; };
    // Steps over finished and empty spans, so that a cursor either points at a real byte or has
    // ended. nextCodepoint() reads its first byte unchecked and relies on this after every move.
    auto normalise = [&](Cursor& c) {
        while (c.span < count && c.byte >= spans[c.span].text.size()) {
            ++c.span;
            c.byte = 0;
        }
    };
    normalise(at);
    while (!ended(at) && lineCount < kMaxLines) {
        Line line;
        line.from = at;
        // c runs ahead while breakAt remembers the last space, along with the width and size the
        // line had before it. Going back to a break restores all three, so the word carried over
        // adds nothing to this line.
        Cursor c = at, breakAt{};
        float width = 0.0f, widthAtBreak = 0.0f, sizeAtBreak = 0.0f, size = 0.0f;
        bool hasBreak = false, newline = false;
        while (!ended(c)) {
            const TextSpan& s = spans[c.span];
            size_t next = c.byte;
            const uint32_t cp = nextCodepoint(s.text, next);
            if (cp == '\n') {
                line.to = c;
                c.byte = next;
                normalise(c);
                newline = true;
                break;
            }
            const float adv = glyph(cp)->advance * s.size / baseSize_;
            // A space never triggers a break itself, so it may hang over the edge. A single word
            // wider than the room has no break to return to and runs on past it.
            if (cp == ' ') {
                breakAt = c;
                widthAtBreak = width;
                sizeAtBreak = size;
                hasBreak = true;
            } else if (width + adv > maxWidth && hasBreak) {
                line.to = breakAt;
                width = widthAtBreak;
                size = sizeAtBreak;
                c = breakAt;
                c.byte += 1;  // past the space
                normalise(c);
                newline = true;
                break;
            }
            width += adv;
            size = std::max(size, s.size);
            c.byte = next;
            normalise(c);
        }
        if (!newline) line.to = c;
        line.width = width;
        // An empty line, as between two newlines, has seen no glyph; it takes its height from the
        // span that follows, or from the last one at the end of the text.
        line.size = size > 0.0f ? size : (c.span < count ? spans[c.span].size : spans[count - 1].size);
        lines[lineCount++] = line;
        at = c;
        if (newline && ended(at)) break;
    }
    if (lineCount == 0) return;

    // Line height per unit of text size. The font was scaled so that ascent minus descent equals
    // baseSize_, which makes this 1 plus the font's own line gap.
    const float lineFactor = (ascent_ - descent_ + lineGap_) / baseSize_;
    float total = 0.0f;
    for (int i = 0; i < lineCount; ++i) total += lines[i].size * lineFactor;
    // The alignments are numbered in rows of three, upper to lower and left to right: 4 gives row
    // 1 and column 1, centred both ways.
    const int row = static_cast<int>(align) / 3, col = static_cast<int>(align) % 3;
    float top = row == 0 ? r.max().y : row == 1 ? r.center().y + total * 0.5f : r.min.y + total;
    Vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < lineCount; ++i) {
        const Line& line = lines[i];
        const float k = line.size / baseSize_;
        // One baseline for the whole line, set from its largest size, so smaller runs stand on the
        // same line as larger ones.
        const float baseline = top - ascent_ * k;
        top -= line.size * lineFactor;
        float x = col == 0 ? r.min.x : col == 1 ? r.center().x - line.width * 0.5f : r.max().x - line.width;
        Cursor c = line.from;
        // line.to is exclusive, so the space or newline that ended the line is not drawn.
        while (!ended(c) && (c.span < line.to.span || (c.span == line.to.span && c.byte < line.to.byte))) {
            const TextSpan& s = spans[c.span];
            const uint32_t cp = nextCodepoint(s.text, c.byte);
            normalise(c);
            const Glyph* g = glyph(cp);
            const float ks = s.size / baseSize_;
            if (cp != ' ') {
                const float x0 = x + g->x0 * ks, x1 = x + g->x1 * ks;
                // The stored offsets have y down from the baseline, so subtracting them flips the
                // glyph; y1 of the glyph is its lower edge and goes with v1.
                const float y0 = baseline - g->y1 * ks, y1 = baseline - g->y0 * ks;
                quad(x0, y0, x1, y1, g->u0, g->v1, g->u1, g->v0, color);
                lo = glm::min(lo, Vec2(x0, y0));
                hi = glm::max(hi, Vec2(x1, y1));
            }
            x += g->advance * ks;
        }
    }
    // lo and hi cross only when no glyph was drawn; the bounds then stay empty.
    if (hi.x >= lo.x) lastTextBounds_ = {lo, hi - lo};
}

// ---- the world's UI ---------------------------------------------------------------------

namespace {
// Canvases inside another are reached by paintNode() through their parents. Starting from them in
// paintWorld() too would paint them twice.
bool insideAnotherCanvas(const Canvas& canvas) {
    const Transform* parent = canvas.gameObject().transform().parent();
    return parent && canvasOf(parent->gameObject());
}
}  // namespace

void UiPainter::paintWorld(World& world) {
    for (Canvas* c : world.ui().canvases()) {
        if (!c->isActiveAndEnabled() || insideAnotherCanvas(*c)) continue;
        paintNode(c->gameObject(), c->rect(), c->scaleFactor());
    }
    // Overlays come last, so they lie over all canvases.
    for (const ScreenOverlay& o : world.app().overlays().items()) paintOverlay(o, screen_);
}

// Paints an object, then its children on top of it; an inactive object hides its whole subtree.
// parent is in canvas units and scale turns them into pixels. An object with neither a Canvas nor
// a UiRect takes its parent's rectangle.
void UiPainter::paintNode(GameObject& o, const Rect& parent, float scale) {
    if (!o.activeInHierarchy()) return;
    Rect r = parent;
    if (const Canvas* canvas = o.getComponent<Canvas>()) {
        r = canvas->rect();
        scale = canvas->scaleFactor();
    } else if (const UiRect* own = o.getComponent<UiRect>()) {
        r = own->layout(parent);
    }
    const Rect px = r.scaled(scale);
    const Button* button = o.getComponent<Button>();
    // A disabled Button counts as none: its image is drawn in plain colours, neither greyed nor
    // pressed.
    if (button && !button->isActiveAndEnabled()) button = nullptr;
    const Slider* slider = o.getComponent<Slider>();
    if (slider && !slider->isActiveAndEnabled()) slider = nullptr;

    if (const Image* image = o.getComponent<Image>(); image && image->isActiveAndEnabled()) {
        Vec4 color = image->color;
        Rect at = px;
        const bool panel = image->sprite.empty() || !knownSprite(image->sprite) ||
                           image->sprite == "button" || image->sprite == "panel" || image->sprite == "banner";
        if (button) {
            if (!button->interactable) {
                color = greyed(color);
            } else if (button->pressed()) {
                color = scaledColor(color, 0.72f);
                // A pressed key is darker and sinks by 3 units, and it gets no lip, so it looks
                // pushed in. Only the image moves; the label is placed from px.
                at.min.y -= 3.0f * scale;
            } else if (panel && image->sprite == "button") {
                // A raised key: a darker lip under the face.
                Rect lip = px;
                lip.min.y -= 5.0f * scale;
                // Must be drawn before the face that covers it. The 0.22 is the corner share
                // sprite() uses for panels, so the curves match.
                roundedRect(lip, std::min(lip.size.x, lip.size.y) * 0.22f, Vec4(Vec3(color) * 0.5f, color.a));
            }
        }
        if (slider) {
            // The track dim, the part up to the value bright, and a knob to drag.
            const float t = slider->normalizedValue();
            const Vec4 base = slider->interactable ? color : greyed(color);
            roundedRect(at, at.size.y * 0.5f, Vec4(0.05f, 0.05f, 0.08f, 0.45f * std::max(base.a, 0.5f)));
            // The bright part is the same rounded track cut at t, laid over the dim one. The
            // knob's radius is 0.8 of the track height, so it stands out above and below; a slider
            // that cannot be used has none.
            roundedRect(at, at.size.y * 0.5f, Vec4(Vec3(base), std::min(1.0f, base.a + 0.4f)), t);
            if (slider->interactable)
                disc(Vec2(at.min.x + at.size.x * t, at.center().y), at.size.y * 0.8f, Vec4(1.0f, 1.0f, 1.0f, 0.95f));
        } else if (image->rotation != 0.0f && turnedSprite(image->sprite, at, color, image->rotation)) {
            // An icon turned towards something (a pointer).
        } else if (image->sprite.empty() || !sprite(image->sprite, at, color, image->fillAmount())) {
            Rect shown = at;
            shown.size.x *= image->fillAmount();
            fill(shown, color);
        }
    }
    if (const Text* t = o.getComponent<Text>(); t && t->isActiveAndEnabled() && !t->runs().empty()) {
        TextSpan spans[16];
        int n = 0;
        for (const TextRun& run : t->runs()) {
            // The array holds 16 runs; further ones are not drawn.
            if (n == 16) break;
            spans[n++] = {run.text, run.size * scale};
        }
        Vec4 color = t->color;
        if (button && !button->interactable) color.a *= 0.6f;
        // Decides between a dark and a white edge: a sum above 1.5 means the average channel is
        // brighter than half.
        const bool light = color.r + color.g + color.b > 1.5f;
        if (t->outline > 0.0f) {
            // An edge of the opposite shade in eight directions: readable over any sky.
            const float w = t->outline * scale;
            const Vec4 edge = light ? Vec4(0.02f, 0.03f, 0.06f, color.a * 0.8f) : Vec4(1.0f, 1.0f, 1.0f, color.a * 0.8f);
            for (int k = 0; k < 8; ++k) {
                const float a = kPi * 0.25f * static_cast<float>(k);
                Rect around = px;
                // A Rect is a corner and a size, so moving min moves the whole label by w, at
                // steps of 45 degrees. The real text is drawn after these copies and covers their
                // middle.
                around.min += Vec2(std::cos(a), std::sin(a)) * w;
                text(spans, n, around, t->alignment, edge);
            }
        } else if (light) {
            // A soft shadow keeps labels readable over a bright sky.
            Rect shadow = px;
            shadow.min += Vec2(2.0f, -2.0f) * std::max(1.0f, scale);
            text(spans, n, shadow, t->alignment, Vec4(0, 0, 0, color.a * 0.35f));
        }
        text(spans, n, px, t->alignment, color);
    }
    // Children get r in canvas units, not the pixel rectangle; passing px would apply the scale
    // twice.
    for (Transform* child : o.transform().children()) paintNode(child->gameObject(), r, scale);
}

// Paints a full-screen page or a framed box, then badge, label, buttons and countdown over it.
// Lengths are written for a screen 720 high and multiplied by k, so at 1440 they double.
void UiPainter::paintOverlay(const ScreenOverlay& o, Vec2 screen) {
    const Rect box = overlayRect(o, screen);
    const float k = screen.y / 720.0f;
    if (o.fullScreen) {
        fill(box, Vec4(0.06f, 0.07f, 0.1f, 1.0f));
    } else {
        roundedRect(box, 10.0f * k, Vec4(0.2f, 0.2f, 0.22f, 0.95f));
        Rect inner{box.min + Vec2(3.0f * k), box.size - Vec2(6.0f * k)};
        // A lighter panel 3 units inside the grey one leaves a border all round; its radius is
        // smaller so the curves run roughly alongside.
        roundedRect(inner, 8.0f * k, Vec4(0.96f, 0.96f, 0.94f, 1.0f));
    }
    const Vec4 ink = o.fullScreen ? Vec4(1.0f) : Vec4(0.1f, 0.1f, 0.12f, 1.0f);
    // An "Ad" badge in the corner says what this is.
    const bool isAd = o.kind != "consent";
    if (isAd) {
        const Rect badge{Vec2(box.min.x + 8.0f * k, box.max().y - 34.0f * k), Vec2(46.0f * k, 26.0f * k)};
        roundedRect(badge, 6.0f * k, Vec4(1.0f, 0.75f, 0.1f, 1.0f));
        text("Ad", 20.0f * k, badge, TextAlignment::MiddleCenter, Vec4(0.1f, 0.1f, 0.1f, 1.0f), false);
    }
    // Outside full screen the text follows the overlay's height up to a limit: 100 units give 36,
    // while 200 would give 72 and are held at 40.
    float labelSize = (o.fullScreen ? 48.0f : std::min(40.0f, o.size.y * 0.36f)) * k;
    Rect labelRect = box;
    TextAlignment align = TextAlignment::MiddleCenter;
    if (!o.buttons.empty()) {
        const Rect b0 = overlayButtonRect(o, 0, screen);
        // The label gets the space from the top of the first button to the top of the box.
        labelRect.min.y = b0.max().y;
        labelRect.size.y = box.max().y - b0.max().y;
        if (labelRect.size.y < labelSize * 1.2f) {
            // A low strip (a banner): the label stands beside the buttons instead of above.
            const float left = box.min.x + 16.0f * k;
            labelRect = {Vec2(left, box.min.y), Vec2(std::max(b0.min.x - left - 16.0f * k, 1.0f), box.size.y)};
            labelSize = std::min(labelSize, 28.0f * k);
            align = TextAlignment::MiddleLeft;
        }
    }
    if (o.fullScreen) {
        // A margin at the sides, and lines no longer than reading wants on a wide phone.
        const float width = std::min(labelRect.size.x - 120.0f * k, 1100.0f * k);
        labelRect.min.x += (labelRect.size.x - width) * 0.5f;
        labelRect.size.x = width;
    }
    text(o.label, labelSize, labelRect, align, ink);
    for (int i = 0; i < static_cast<int>(o.buttons.size()); ++i) {
        const Rect b = overlayButtonRect(o, i, screen);
        Rect lip = b;
        lip.min.y -= 5.0f * k;
        roundedRect(lip, 14.0f * k, Vec4(0.08f, 0.25f, 0.55f, 1.0f));
        roundedRect(b, 14.0f * k, Vec4(0.16f, 0.47f, 0.92f, 1.0f));
        text(o.buttons[static_cast<size_t>(i)], 34.0f * k, b, TextAlignment::MiddleCenter, Vec4(1.0f), false);
    }
    // A negative value means no countdown. Rounding up shows 5 at 4.2 seconds, and 0 appears only
    // once the time has run out.
    if (o.secondsLeft >= 0.0f) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(std::ceil(o.secondsLeft)));
        const float r = 26.0f * k;
        const Vec2 c(box.max().x - r - 12.0f * k, box.max().y - r - 12.0f * k);
        disc(c, r, Vec4(0.0f, 0.0f, 0.0f, 0.6f));
        text(digits, 30.0f * k, Rect{c - Vec2(r), Vec2(2.0f * r)}, TextAlignment::MiddleCenter, Vec4(1.0f), false);
    }
}

}  // namespace sky::render
