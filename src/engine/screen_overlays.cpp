/*
 * Computes where overlays and their buttons lie on the screen, and uses those same rectangles to
 * find what a tap hits. A caller passes a point to hit, then gives the overlay's id and the button
 * index to press.
 */
#include "engine/screen_overlays.h"

#include <algorithm>

namespace sky {
namespace {
constexpr float kReferenceHeight = 720.0f;
constexpr Vec2 kButtonSize{260.0f, 96.0f};
constexpr float kButtonGap = 40.0f;
constexpr float kButtonMargin = 40.0f;
}  // namespace

Rect overlayRect(const ScreenOverlay& o, Vec2 screen) {
    if (o.fullScreen) return {Vec2{0.0f}, screen};
    const float scale = screen.y / kReferenceHeight;
    const Vec2 size = o.size * scale;
    // On a 1920x1080 screen the scale is 1.5, so a default 640x100 overlay becomes 960x150 with
    // its lower left corner at (480, 0).
    return {o.anchor * screen - o.pivot * size, size};
}

Rect overlayButtonRect(const ScreenOverlay& o, int index, Vec2 screen) {
    const Rect box = overlayRect(o, screen);
    const float scale = screen.y / kReferenceHeight;
    const int n = static_cast<int>(o.buttons.size());
    const Vec2 size = kButtonSize * scale;
    // Two buttons at scale 1 make a row of 2 * 260 + 40 = 560.
    const float row = static_cast<float>(n) * size.x + static_cast<float>(std::max(n - 1, 0)) * kButtonGap * scale;
    const float left = box.center().x - row * 0.5f;
    return {{left + static_cast<float>(index) * (size.x + kButtonGap * scale), box.min.y + kButtonMargin * scale},
            size};
}

const ScreenOverlay* ScreenOverlays::hit(Vec2 point, Vec2 screen, int& button) const {
    button = -1;
    // Walks backwards because later items are drawn on top.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!overlayRect(*it, screen).contains(point)) continue;
        for (int i = 0; i < static_cast<int>(it->buttons.size()); ++i)
            if (overlayButtonRect(*it, i, screen).contains(point)) button = i;
        return &*it;
    }
    return nullptr;
}

void ScreenOverlays::press(int id, int button) {
    ScreenOverlay* o = find(id);
    // A tap outside the buttons arrives as -1 and is ignored here.
    if (!o || button < 0 || button >= static_cast<int>(o->buttons.size()) || !o->onButton) return;
    auto handler = o->onButton;  // the handler may hide the overlay it belongs to
    handler(button);
}

}  // namespace sky
