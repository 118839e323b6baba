#pragma once
// What the platform itself puts over the game: ads shown by the ad clients (banners,
// medium rectangles, full-screen ads) and the consent form. The clients write these
// records; the renderer draws them over the game's canvases and the window back ends
// send a tap on a close box to `close`. Headless runs list them in the dump.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui/rect.h"

namespace sky {

struct ScreenOverlay {
    int id = 0;                 // unique while shown, chosen by the writer (0 or more)
    std::string kind;           // "banner", "mrec", "interstitial", "rewarded", "app_open", "consent"
    std::string network;        // "AdMob", "MAX", or the consent client's name
    std::string label;          // the text drawn on it, e.g. "Test ad · banner"
    // Placement in reference-screen units (1280x720, origin bottom left, scaled to the
    // screen by height): the overlay's `pivot` (fractions of its own size) sits at `anchor`
    // (fractions of the screen). A full-screen overlay ignores them and covers the screen.
    Vec2 anchor{0.5f, 0.0f};
    Vec2 pivot{0.5f, 0.0f};
    Vec2 size{640.0f, 100.0f};
    bool fullScreen = false;
    // The game is suspended while it is up, as a phone suspends an app under a full-screen
    // ad: no game frame runs (see World::frame). The consent form is a dialog over the
    // running game and leaves this off.
    bool suspendsGame = false;
    float secondsLeft = -1.0f;   // a countdown to show, or < 0 for none
    std::vector<std::string> buttons;  // labels of choices drawn on it, e.g. "Close" or "Accept"
    // Called by the window back end with the index of the button tapped.
    std::function<void(int)> onButton;
};

// Where an overlay and its buttons sit on a screen of `screen` pixels (origin bottom left):
// the one layout that the renderer draws and the hit test uses. Buttons stand in a centred
// row near the overlay's bottom edge, each large enough for a thumb.
Rect overlayRect(const ScreenOverlay& overlay, Vec2 screen);
Rect overlayButtonRect(const ScreenOverlay& overlay, int index, Vec2 screen);

class ScreenOverlays {
public:
    // A full-screen overlay stays above every smaller one: a banner shown while a
    // full-screen ad is up goes under it, not over its countdown and Close button.
    void show(ScreenOverlay overlay) {
        hide(overlay.id);
        auto at = items_.end();
        if (!overlay.fullScreen)
            at = std::find_if(items_.begin(), items_.end(), [](const ScreenOverlay& o) { return o.fullScreen; });
        items_.insert(at, std::move(overlay));
    }
    void hide(int id) {
        std::erase_if(items_, [id](const ScreenOverlay& o) { return o.id == id; });
    }
    ScreenOverlay* find(int id) {
        for (auto& o : items_)
            if (o.id == id) return &o;
        return nullptr;
    }
    const std::vector<ScreenOverlay>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    // An overlay that suspends the game is up.
    bool suspendGame() const {
        return std::any_of(items_.begin(), items_.end(), [](const ScreenOverlay& o) { return o.suspendsGame; });
    }

    // The top-most overlay under a screen point, and the index of the button there (-1 for
    // none). Every overlay swallows the points it covers; a full-screen one covers all.
    const ScreenOverlay* hit(Vec2 point, Vec2 screen, int& button) const;
    // Calls the button's handler of the overlay `id`, if it is still shown.
    void press(int id, int button);

private:
    std::vector<ScreenOverlay> items_;  // drawn in order: later ones on top
};

}  // namespace sky
