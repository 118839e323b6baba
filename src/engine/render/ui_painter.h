#pragma once
// The 2-D half of the renderer, without GL: it lays out the world's canvases (the very
// rectangles the hit test uses) and the platform's screen overlays as textured, coloured
// quads in screen pixels (origin bottom left), all from one atlas that holds the DejaVu Sans
// glyphs and the procedural sprites. The renderer uploads the quads and draws them in order.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace sky {
class World;
class GameObject;
struct ScreenOverlay;
}  // namespace sky

namespace sky::render {

struct UiVertex {
    float x, y;
    float u, v;
    uint8_t color[4];
};

// A stretch of text at one pixel size.
struct TextSpan {
    std::string_view text;
    float size = 0.0f;
};

// Pictures are drawn from shapes in code at their size (the logo, the modes' pictures).
enum class SpriteKind { Panel, Icon, IconOnDisc, Picture };

class UiPainter {
public:
    static constexpr int kAtlasSize = 1024;

    // Bakes the glyphs of `fontFile` and draws the sprites into the atlas. False with a
    // one-line reason when the font cannot be read.
    bool init(const std::filesystem::path& fontFile, std::string& error);
    // The glyphs alone, from a font's bytes (`name` says which font in the reason).
    bool bakeFont(const std::vector<unsigned char>& font, const std::string& name, std::string& error);
    const std::vector<uint8_t>& atlas() const { return atlas_; }  // kAtlasSize^2 coverage bytes

    void begin(Vec2 screen);
    // The world's canvases, bottom to top, then its screen overlays.
    void paintWorld(World& world);
    const std::vector<UiVertex>& vertices() const { return vertices_; }

    // Building blocks (screen pixels).
    void fill(const Rect& r, Vec4 color);
    void roundedRect(const Rect& r, float radius, Vec4 color, float fillAmount = 1.0f);
    void disc(Vec2 center, float radius, Vec4 color);
    // A named sprite in `r`; false for a name the painter does not draw.
    bool sprite(std::string_view name, const Rect& r, Vec4 color, float fillAmount = 1.0f);
    // An icon sprite turned `degrees` counter-clockwise about the centre of `r`; false for a
    // name that is no icon.
    bool turnedSprite(std::string_view name, const Rect& r, Vec4 color, float degrees);
    void text(const TextSpan* spans, int count, const Rect& r, TextAlignment align, Vec4 color, bool wrap = true);
    void text(std::string_view s, float size, const Rect& r, TextAlignment align, Vec4 color, bool wrap = true) {
        const TextSpan span{s, size};
        text(&span, 1, r, align, color, wrap);
    }
    // Width of one line of text at `size` pixels.
    float measure(std::string_view s, float size) const;

    // Where the glyphs of the last text() call went (union of their quads), for tests.
    const Rect& lastTextBounds() const { return lastTextBounds_; }
    static bool knownSprite(std::string_view name);

private:
    struct Glyph {
        float u0, v0, u1, v1;     // atlas
        float x0, y0, x1, y1;     // offsets from the pen at the base size, y down
        float advance;
    };
    const Glyph* glyph(uint32_t codepoint) const;
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Vec4 color);
    // Corners counter-clockwise from the bottom left, with the matching texture corners.
    void quad4(const Vec2 (&p)[4], float u0, float v0, float u1, float v1, Vec4 color);
    void triangle(Vec2 a, Vec2 b, Vec2 c, Vec4 color);
    void strip(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec4 color);  // a filled quadrilateral, corners in turn
    // A trail of discs from `from` to `to` bending through `bend`, its radius growing from r0 to r1.
    void trail(Vec2 from, Vec2 bend, Vec2 to, float r0, float r1, Vec4 color, int steps = 28);
    // ui_pictures.cpp: the drawn pictures, false for a name that is none.
    bool picture(std::string_view name, const Rect& r, Vec4 color);
    void logo(const Rect& r, float alpha);
    void planeShape(Vec2 center, float size, float degrees, Vec4 color);
    void paintNode(GameObject& o, const Rect& parent, float scale);
    void paintOverlay(const ScreenOverlay& o, Vec2 screen);

    std::vector<uint8_t> atlas_;
    std::array<Glyph, 224> glyphs_{};  // code points 32..255
    float baseSize_ = 44.0f;
    float ascent_ = 0.0f, descent_ = 0.0f, lineGap_ = 0.0f;  // at the base size
    struct SpriteCell {
        const char* name;
        int cell;
        SpriteKind kind;
    };
    static const SpriteCell kSprites[];
    Vec2 whiteUv_{0.0f};
    Vec2 screen_{1.0f};
    std::vector<UiVertex> vertices_;
    Rect lastTextBounds_;
};

}  // namespace sky::render
