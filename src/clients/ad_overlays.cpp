/*
 * Builds overlay descriptions for simulated ads and brings the screen in line with them. The two
 * builders only fill in a ScreenOverlay; syncAdOverlays compares a list of them with what is up
 * and shows, updates or hides. The set of ids shown last time is the one state carried between
 * calls, and the caller holds it.
 */
#include "clients/ad_overlays.h"

namespace sky {

namespace {
std::string formatName(const std::string& kind) {
    if (kind == "mrec") return "medium rectangle";
    if (kind == "app_open") return "app open";
    return kind;
}
}  // namespace

ScreenOverlay adViewOverlay(int id, const std::string& kind, const std::string& network, int width, int height,
                            float x, float y) {
    ScreenOverlay o;
    o.id = id;
    o.kind = kind;
    o.network = network;
    o.label = "Test ad · " + formatName(kind);
    o.anchor = Vec2(x, y);
    o.pivot = Vec2(x, y);
    // A 320 x 50 banner becomes 640 x 100 reference units.
    o.size = Vec2(static_cast<float>(width * 2), static_cast<float>(height * 2));
    return o;
}

ScreenOverlay fullScreenAdOverlay(int id, const std::string& kind, const std::string& network, float secondsLeft,
                                  std::function<void()> close) {
    ScreenOverlay o;
    o.id = id;
    o.kind = kind;
    o.network = network;
    o.label = "Test ad · " + formatName(kind);
    o.fullScreen = true;
    o.suspendsGame = true;
    o.anchor = Vec2(0.5f, 0.5f);
    o.pivot = Vec2(0.5f, 0.5f);
    o.size = Vec2(1280.0f, 720.0f);
    o.secondsLeft = secondsLeft;
    o.buttons = {"Close"};
    o.onButton = [close = std::move(close)](int) { close(); };
    return o;
}

void syncAdOverlays(ScreenOverlays& overlays, std::vector<ScreenOverlay> up, std::set<int>& shown) {
    std::set<int> shownNow;
    for (ScreenOverlay& o : up) {
        shownNow.insert(o.id);
        ScreenOverlay* already = overlays.find(o.id);
        // An id reused for another kind goes to show() instead. On a match the label, size and
        // close callback stay those of the earlier show.
        if (already && already->kind == o.kind) {
            already->anchor = o.anchor;
            already->pivot = o.pivot;
            already->secondsLeft = o.secondsLeft;
        } else {
            overlays.show(std::move(o));
        }
    }
    // Hides just the ids from the caller's own last set, so other overlays stay up.
    for (int id : shown)
        if (!shownNow.count(id)) overlays.hide(id);
    shown = std::move(shownNow);
}

}  // namespace sky
