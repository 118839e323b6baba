// Anchored layout: where rectangles land for corner, centre and stretched anchors and for
// pivots, through nested objects, and how canvases scale to screens of other shapes.
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Checks layout first as plain arithmetic, calling layout(parent) on a loose UiRect, and then on
// live objects under a Canvas, where parents and the screen size come in. Rectangles are a
// lower-left corner plus a size, with y growing upwards. A canvas turns its own units into pixels
// with a single scale factor, which matchWidthOrHeight blends between the width and height ratios.
// The expected numbers are worked out by hand, so expectRect compares position and size within a
// tolerance.
void expectRect(const Rect& seen, const Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(seen.min.x, expected.min.x, tolerance);
    EXPECT_NEAR(seen.min.y, expected.min.y, tolerance);
    EXPECT_NEAR(seen.size.x, expected.size.x, tolerance);
    EXPECT_NEAR(seen.size.y, expected.size.y, tolerance);
}

TEST(UiLayout, AnchorsPivotsAndSizesPlaceTheRectangle) {
    struct Case {
        const char* label;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect expected;
    };
    // Spans (100, 50) to (500, 250). The size is the anchors' share of the parent plus sizeDelta;
    // with margins of -20 and -40 a full stretch gives 380 x 160.
    const Rect parent{{100, 50}, {400, 200}};
    // The pivot lands on the anchor point moved by `position`. For the bottom-left corner case
    // that is (100, 50) + (260, 160) = (360, 210), and half of 120 taken off each way gives (300,
    // 150). Between stretched anchors, the pivot also picks the point it is measured from.
    const std::vector<Case> cases = {
        {"centred, the defaults", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {{250, 100}, {100, 100}}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0.5f, 0.5f}, {260, 160}, {120, 120}, {{300, 150}, {120, 120}}},
        {"top-right corner, pivot there too", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {80, 40}, {{410, 200}, {80, 40}}},
        {"bottom-left pivot on the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {50, 20}, {{300, 150}, {50, 20}}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {{110, 70}, {380, 160}}},
        {"stretched and moved", {0, 0}, {1, 1}, {0.5f, 0.5f}, {5, -5}, {-20, -40}, {{115, 65}, {380, 160}}},
        {"stretched from a corner pivot", {0, 0}, {1, 1}, {0, 0}, {10, 10}, {-20, -20}, {{110, 60}, {380, 180}}},
        {"a bar across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {{100, 220}, {400, 30}}},
        {"a column down the right half", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{300, 50}, {200, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UiRect r;
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.position;
        r.sizeDelta = c.sizeDelta;
        expectRect(r.layout(parent), c.expected);
    }
}

UiRect& addRect(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 sizeDelta) {
    auto& r = o.addComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = sizeDelta;
    return r;
}

TEST(UiLayout, NestedObjectsLayOutInTheirParentsRectangle) {
    test::TestWorld w;
    GameObject& root = w->createObject("Hud");
    root.addComponent<Canvas>();
    GameObject& panel = w->createObject("Panel", &root.transform());
    addRect(panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    GameObject& holder = w->createObject("Holder", &panel.transform());  // no UiRect of its own
    GameObject& badge = w->createObject("Badge", &holder.transform());
    UiRect& badgeRect = addRect(badge, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
    GameObject& dot = w->createObject("Dot", &badge.transform());
    addRect(dot, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {10, 10});

    expectRect(uiRectOf(root), {{0, 0}, {1280, 720}});
    expectRect(uiRectOf(panel), {{20, 20}, {1240, 680}});
    // An object without a UiRect passes its parent's rectangle on unchanged, so the badge is laid
    // out as if it sat directly in the panel.
    expectRect(uiRectOf(holder), {{20, 20}, {1240, 680}});
    // The panel's top-right corner is (1260, 700); 10 in from it is (1250, 690), and taking off
    // the 100 x 50 size gives (1150, 640). The dot is centred on the badge's lower-left corner,
    // hence 5 less each way.
    expectRect(badgeRect.rect(), {{1150, 640}, {100, 50}});
    expectRect(uiRectOf(dot), {{1145, 635}, {10, 10}});

    // Moving the panel moves everything inside it.
    panel.getComponent<UiRect>()->anchoredPosition = {-20, 0};
    // No frame runs between the change and this read, so rectangles must follow a changed field at
    // once.
    expectRect(uiRectOf(dot), {{1125, 635}, {10, 10}});
}

TEST(UiLayout, OneScaleFactorMapsTheReferenceToTheScreen) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
        Vec2 canvasSize;
    };
    // The scale is (width / 1280)^(1 - match) x (height / 720)^match, and the canvas size is the
    // screen divided by it. At 1920 x 720 and match 0.5 that is the square root of 1.5, about
    // 1.22, where a plain average of 1.5 and 1 would give 1.25.
    const std::vector<Case> cases = {
        {{1280, 720}, 0.0f, 1.0f, {1280, 720}},
        {{1280, 720}, 1.0f, 1.0f, {1280, 720}},
        {{2560, 1440}, 0.0f, 2.0f, {1280, 720}},
        {{640, 360}, 0.5f, 0.5f, {1280, 720}},
        {{1920, 720}, 0.0f, 1.5f, {1280, 480}},     // a wider phone, matched by width
        {{1920, 720}, 1.0f, 1.0f, {1920, 720}},     // matched by height: more room at the sides
        {{1920, 720}, 0.5f, std::sqrt(1.5f), {1920 / std::sqrt(1.5f), 720 / std::sqrt(1.5f)}},
        {{1080, 720}, 1.0f, 1.0f, {1080, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        test::TestWorld w;
        w->ui().setScreenSize(c.screen);
        GameObject& root = w->createObject("Hud");
        auto& canvas = root.addComponent<Canvas>();
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas.size().x, c.canvasSize.x, 1e-2f);
        EXPECT_NEAR(canvas.size().y, c.canvasSize.y, 1e-2f);
    }
}

TEST(UiLayout, CornerAnchoredControlsFollowTheirCornerOnOtherScreens) {
    struct Case {
        Vec2 screen;
        float match;
        Rect pixels;  // where the bottom-right button lands on the screen
    };
    // On the reference screen the button's centre is (1280 - 120, 280) = (1160, 280), so its
    // corner is (1100, 220). Matched by width, 1920 x 720 scales that by 1.5 to (1650, 330);
    // matched by height, the canvas itself is 1920 wide and the corner moves to 1740.
    const std::vector<Case> cases = {
        {{1280, 720}, 1.0f, {{1100, 220}, {120, 120}}},
        {{2560, 1440}, 1.0f, {{2200, 440}, {240, 240}}},
        {{1920, 720}, 1.0f, {{1740, 220}, {120, 120}}},
        {{1920, 720}, 0.0f, {{1650, 330}, {180, 180}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        test::TestWorld w;
        w->ui().setScreenSize(c.screen);
        GameObject& root = w->createObject("Hud");
        root.addComponent<Canvas>().matchWidthOrHeight = c.match;
        GameObject& up = w->createObject("UP", &root.transform());
        UiRect& r = addRect(up, {1, 0}, {1, 0}, {0.5f, 0.5f}, {-120, 280}, {120, 120});
        auto& button = up.addComponent<Button>();
        expectRect(r.screenRect(), c.pixels);

        // The hit test agrees, in pixels.
        const Vec2 inside = c.pixels.center();
        const Vec2 outside = c.pixels.min - Vec2(5.0f);
        EXPECT_EQ(w->ui().hitTest(inside), &up);
        EXPECT_EQ(w->ui().hitTest(outside), nullptr);
        EXPECT_TRUE(w->ui().tap(inside));
        // A tap is a press and a release together, so the button must not stay held.
        EXPECT_FALSE(button.pressed());
    }
}

TEST(UiLayout, ANonPositiveScreenSizeIsRefusedAndKeepsTheOldOne) {
    test::TestWorld w;
    w->ui().setScreenSize({1920, 1080});
    w->ui().setScreenSize({0, 1080});
    w->ui().setScreenSize({-5, -5});
    // One bad side is enough to refuse the whole size: {0, 1080} changes neither width nor height.
    EXPECT_EQ(w->ui().screenSize(), Vec2(1920, 1080));
    EXPECT_EQ(w.log->count("screen size must be positive", LogLevel::Error), 2);
}

}  // namespace
}  // namespace sky
