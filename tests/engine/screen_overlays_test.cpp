// What the platform puts over the game: a full-screen ad stays on top of smaller overlays
// whichever was shown first, for drawing order and for taps alike.
#include <gtest/gtest.h>

#include "engine/screen_overlays.h"

namespace sky {
namespace {

ScreenOverlay banner(int id) {
    ScreenOverlay o;
    o.id = id;
    o.kind = "banner";
    o.anchor = {0.5f, 1.0f};
    o.pivot = {0.5f, 1.0f};
    o.size = {640, 100};
    return o;
}

ScreenOverlay fullScreen(int id) {
    ScreenOverlay o;
    o.id = id;
    o.kind = "app_open";
    o.fullScreen = true;
    o.buttons = {"Close"};
    return o;
}

std::vector<int> order(const ScreenOverlays& overlays) {
    std::vector<int> ids;
    for (const ScreenOverlay& o : overlays.items()) ids.push_back(o.id);
    return ids;
}

TEST(ScreenOverlays, FullScreenAdsStayAboveBannersShownAfterThem) {
    ScreenOverlays overlays;
    overlays.show(fullScreen(1));
    overlays.show(banner(2));   // the menu's banner arrives while the app-open ad is up
    overlays.show(banner(3));
    EXPECT_EQ(order(overlays), (std::vector<int>{2, 3, 1}));

    const Vec2 screen{1280, 720};
    int button = -1;
    const ScreenOverlay* top = overlays.hit(overlayRect(banner(2), screen).center(), screen, button);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->id, 1);  // the tap lands on the full-screen ad, not the banner over it

    overlays.show(fullScreen(4));  // a later full-screen one goes above the first
    overlays.show(banner(2));      // shown again: still under both
    EXPECT_EQ(order(overlays), (std::vector<int>{3, 2, 1, 4}));
    overlays.hide(1);
    overlays.hide(4);
    top = overlays.hit(overlayRect(banner(2), screen).center(), screen, button);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->kind, "banner");
}

}  // namespace
}  // namespace sky
