// The pictures the UI draws from shapes at their own size rather than from an atlas cell:
// the game's logo and one small scene for each of the four modes. Everything is built from
// the white texel, the disc cell, the icon cells and the glyphs, so they cost no atlas room
// and stay sharp at any size. Coordinates are screen pixels, origin bottom left.
#include <cmath>

#include "engine/render/ui_painter.h"

namespace sky::render {
namespace {

Vec4 withAlpha(Vec3 rgb, float a) { return Vec4(rgb, a); }

// A point of `r` from fractions of its width and height.
Vec2 at(const Rect& r, float fx, float fy) { return Vec2(r.min.x + r.size.x * fx, r.min.y + r.size.y * fy); }

}  // namespace

void UiPainter::triangle(Vec2 a, Vec2 b, Vec2 c, Vec4 color) {
    const Vec2 p[4] = {a, b, c, c};
    quad4(p, whiteUv_.x, whiteUv_.y, whiteUv_.x, whiteUv_.y, color);
}

void UiPainter::strip(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec4 color) {
    const Vec2 p[4] = {a, b, c, d};
    quad4(p, whiteUv_.x, whiteUv_.y, whiteUv_.x, whiteUv_.y, color);
}

void UiPainter::trail(Vec2 from, Vec2 bend, Vec2 to, float r0, float r1, Vec4 color, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const Vec2 p = from * ((1 - t) * (1 - t)) + bend * (2 * t * (1 - t)) + to * (t * t);
        disc(p, r0 + (r1 - r0) * t, color);
    }
}

void UiPainter::planeShape(Vec2 c, float size, float degrees, Vec4 color) {
    // Seen from above, nose along `degrees` (counter-clockwise from the screen's right).
    const float a = degrees * 3.14159265358979f / 180.0f;
    const Vec2 f(std::cos(a), std::sin(a)), s(-f.y, f.x);
    auto p = [&](float along, float across) { return c + f * (along * size) + s * (across * size); };
    strip(p(-0.42f, -0.045f), p(0.4f, -0.055f), p(0.4f, 0.055f), p(-0.42f, 0.045f), color);   // fuselage
    triangle(p(0.4f, -0.055f), p(0.5f, 0.0f), p(0.4f, 0.055f), color);                          // nose
    strip(p(0.12f, 0.0f), p(-0.04f, 0.5f), p(-0.16f, 0.5f), p(-0.08f, 0.0f), color);           // left wing
    strip(p(0.12f, 0.0f), p(-0.08f, 0.0f), p(-0.16f, -0.5f), p(-0.04f, -0.5f), color);         // right wing
    strip(p(-0.3f, 0.0f), p(-0.4f, 0.2f), p(-0.47f, 0.2f), p(-0.44f, 0.0f), color);            // tailplane
    strip(p(-0.3f, 0.0f), p(-0.44f, 0.0f), p(-0.47f, -0.2f), p(-0.4f, -0.2f), color);
}

void UiPainter::logo(const Rect& box, float alpha) {
    // SKYWARD in gold over a sky-blue vapour trail that a white plane draws as it climbs away,
    // kept to its proportions and centred in whatever rectangle it is given.
    constexpr float kAspect = 4.3f;
    const float h = std::min(box.size.y, box.size.x / kAspect);
    const Rect r{box.center() - Vec2(h * kAspect, h) * 0.5f, Vec2(h * kAspect, h)};
    const Vec2 nose(r.max().x - h * 0.3f, r.min.y + h * 0.62f);
    const Vec2 trailFrom = at(r, 0.04f, 0.2f), trailBend = at(r, 0.55f, 0.0f), trailTo = nose - Vec2(h * 0.2f, h * 0.14f);
    trail(trailFrom, trailBend, trailTo, h * 0.012f, h * 0.07f, withAlpha(Vec3(0.2f, 0.55f, 0.95f), alpha * 0.95f), 90);
    trail(trailFrom + Vec2(0, h * 0.05f), trailBend + Vec2(0, h * 0.07f), trailTo + Vec2(0, h * 0.05f), h * 0.006f,
          h * 0.03f, withAlpha(Vec3(1.0f), alpha * 0.9f), 90);
    planeShape(nose + Vec2(h * 0.02f, -h * 0.03f), h * 0.45f, 35.0f, Vec4(0, 0, 0, alpha * 0.35f));
    planeShape(nose, h * 0.45f, 35.0f, withAlpha(Vec3(1.0f), alpha));

    const float size = std::min(h * 0.6f, r.size.x * 0.78f / std::max(measure("SKYWARD", 1.0f), 1e-3f));
    const Rect word{at(r, 0.02f, 0.3f), Vec2(r.size.x * 0.8f, h * 0.66f)};
    const float edge = h * 0.035f;
    constexpr float kPi = 3.14159265358979f;
    for (int k = 0; k < 12; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / 12.0f;
        Rect around = word;
        around.min += Vec2(std::cos(a), std::sin(a)) * edge + Vec2(0, -h * 0.02f);
        text("SKYWARD", size, around, TextAlignment::MiddleCenter, withAlpha(Vec3(0.03f, 0.07f, 0.18f), alpha), false);
    }
    // A deeper shade under the face gives the letters depth; three passes side by side make them bold.
    for (float dx : {-1.0f, 0.0f, 1.0f}) {
        Rect depth = word;
        depth.min += Vec2(dx * h * 0.008f, -h * 0.03f);
        text("SKYWARD", size, depth, TextAlignment::MiddleCenter, withAlpha(Vec3(0.9f, 0.42f, 0.08f), alpha), false);
    }
    for (float dx : {-1.0f, 0.0f, 1.0f}) {
        Rect face = word;
        face.min.x += dx * h * 0.008f;
        text("SKYWARD", size, face, TextAlignment::MiddleCenter, withAlpha(Vec3(1.0f, 0.84f, 0.22f), alpha), false);
    }
}

bool UiPainter::picture(std::string_view name, const Rect& r, Vec4 color) {
    if (name == "logo") {
        logo(r, color.a);
        return true;
    }
    const float a = color.a;
    const float w = r.size.x, h = r.size.y;
    const float corner = std::min(w, h) * 0.08f;
    auto sky = [&](Vec3 top) {
        roundedRect(r, corner, withAlpha(top, a));
        // A paler band near the horizon.
        fill(Rect{at(r, 0.0f, 0.3f) + Vec2(corner * 0.3f, 0), Vec2(w - corner * 0.6f, h * 0.25f)},
             withAlpha(glm::mix(top, Vec3(1.0f), 0.35f), a * 0.6f));
    };
    auto ground = [&](Vec3 c, float top) {
        roundedRect(Rect{r.min, Vec2(w, h * top)}, corner, withAlpha(c, a));
    };
    auto plane = [&](float fx, float fy, float side, float degrees) {
        // The pictures' planes point along `degrees` from straight up, as the icons turn.
        planeShape(at(r, fx, fy) + Vec2(h * 0.02f, -h * 0.02f), h * side, degrees + 90.0f, Vec4(0, 0, 0, a * 0.3f));
        planeShape(at(r, fx, fy), h * side, degrees + 90.0f, withAlpha(Vec3(1.0f), a));
    };
    if (name == "mode_missions") {
        // Gates to fly through, a balloon to pop, a target to shoot.
        sky(Vec3(0.3f, 0.62f, 0.95f));
        disc(at(r, 0.82f, 0.8f), h * 0.09f, withAlpha(Vec3(1.0f, 0.93f, 0.6f), a));
        ground(Vec3(0.3f, 0.62f, 0.25f), 0.3f);
        triangle(at(r, 0.0f, 0.3f), at(r, 0.35f, 0.3f), at(r, 0.17f, 0.45f), withAlpha(Vec3(0.25f, 0.52f, 0.22f), a));
        triangle(at(r, 0.45f, 0.3f), at(r, 1.0f, 0.3f), at(r, 0.75f, 0.42f), withAlpha(Vec3(0.25f, 0.52f, 0.22f), a));
        const float gate = h * 0.42f;
        sprite("ring", Rect{at(r, 0.62f, 0.52f) - Vec2(gate * 0.5f), Vec2(gate)}, withAlpha(Vec3(1.0f, 0.55f, 0.1f), a));
        sprite("ring", Rect{at(r, 0.84f, 0.55f) - Vec2(gate * 0.3f), Vec2(gate * 0.6f)}, withAlpha(Vec3(1.0f, 0.55f, 0.1f), a * 0.8f));
        fill(Rect{at(r, 0.33f, 0.5f), Vec2(std::max(1.0f, h * 0.01f), h * 0.16f)}, withAlpha(Vec3(0.95f), a));
        disc(at(r, 0.33f, 0.72f), h * 0.08f, withAlpha(Vec3(0.92f, 0.2f, 0.25f), a));
        plane(0.18f, 0.7f, 0.3f, -70.0f);
        return true;
    }
    if (name == "mode_landings") {
        // A guide line curving down onto a runway.
        sky(Vec3(0.95f, 0.6f, 0.4f));
        ground(Vec3(0.42f, 0.6f, 0.3f), 0.38f);
        strip(at(r, 0.3f, 0.03f), at(r, 0.9f, 0.03f), at(r, 0.7f, 0.36f), at(r, 0.6f, 0.36f),
              withAlpha(Vec3(0.32f, 0.33f, 0.36f), a));
        // Dashes down the runway's centre line, narrowing with the distance.
        for (int k = 0; k < 4; ++k) {
            const float y0 = 0.05f + 0.08f * k, y1 = y0 + 0.045f;
            const float c0 = 0.6f + 0.05f * y0 / 0.36f, c1 = 0.6f + 0.05f * y1 / 0.36f;
            const float half0 = 0.012f * (1 - y0 / 0.45f), half1 = 0.012f * (1 - y1 / 0.45f);
            strip(at(r, c0 - half0, y0), at(r, c0 + half0, y0), at(r, c1 + half1, y1), at(r, c1 - half1, y1),
                  withAlpha(Vec3(1.0f), a));
        }
        for (int k = 0; k <= 12; ++k) {
            const float t = static_cast<float>(k) / 12.0f;
            const Vec2 p = at(r, 0.12f, 0.82f) * ((1 - t) * (1 - t)) + at(r, 0.62f, 0.85f) * (2 * t * (1 - t)) +
                           at(r, 0.66f, 0.3f) * (t * t);
            disc(p, h * 0.022f, withAlpha(Vec3(1.0f, 0.9f, 0.15f), a));
        }
        plane(0.12f, 0.82f, 0.28f, -100.0f);
        return true;
    }
    if (name == "mode_marker") {
        // A marker beacon, then on to a chequered finish.
        sky(Vec3(0.22f, 0.35f, 0.7f));
        ground(Vec3(0.35f, 0.55f, 0.3f), 0.32f);
        fill(Rect{at(r, 0.36f, 0.3f), Vec2(std::max(1.0f, h * 0.025f), h * 0.5f)}, withAlpha(Vec3(0.95f), a));
        triangle(at(r, 0.36f, 0.8f), at(r, 0.36f, 0.62f), at(r, 0.5f, 0.71f), withAlpha(Vec3(1.0f, 0.3f, 0.25f), a));
        disc(at(r, 0.365f, 0.82f), h * 0.05f, withAlpha(Vec3(1.0f, 0.95f, 0.4f), a));
        for (int k = 0; k < 9; ++k) {
            const float t = static_cast<float>(k) / 8.0f;
            disc(at(r, 0.12f + 0.7f * t, 0.55f + 0.12f * std::sin(t * 3.3f)), h * 0.018f,
                 withAlpha(Vec3(1.0f), a * (k % 2 ? 0.0f : 0.9f)));
        }
        const float side = h * 0.07f;
        const Vec2 flag = at(r, 0.8f, 0.42f);
        fill(Rect{flag - Vec2(h * 0.012f, h * 0.12f), Vec2(std::max(1.0f, h * 0.015f), h * 0.4f)}, withAlpha(Vec3(0.9f), a));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                fill(Rect{flag + Vec2(side * i, h * 0.14f + side * j), Vec2(side)},
                     withAlpha((i + j) % 2 ? Vec3(0.05f) : Vec3(1.0f), a));
        plane(0.14f, 0.6f, 0.28f, -80.0f);
        return true;
    }
    if (name == "mode_hills") {
        // High country: snow-capped peaks under the plane.
        sky(Vec3(0.45f, 0.72f, 0.95f));
        ground(Vec3(0.3f, 0.5f, 0.28f), 0.18f);
        const struct {
            float x0, x1, peak, top;
        } peaks[] = {{-0.05f, 0.45f, 0.2f, 0.75f}, {0.3f, 0.85f, 0.58f, 0.88f}, {0.62f, 1.05f, 0.86f, 0.6f}};
        for (const auto& p : peaks) {
            const Vec2 left = at(r, std::max(p.x0, 0.0f), 0.18f), right = at(r, std::min(p.x1, 1.0f), 0.18f);
            const Vec2 top = at(r, p.peak, p.top);
            triangle(left, right, top, withAlpha(Vec3(0.42f, 0.45f, 0.5f), a));
            triangle(glm::mix(top, left, 0.28f), glm::mix(top, right, 0.28f), top, withAlpha(Vec3(0.97f), a));
        }
        plane(0.35f, 0.5f, 0.28f, -75.0f);
        return true;
    }
    return false;
}

}  // namespace sky::render
