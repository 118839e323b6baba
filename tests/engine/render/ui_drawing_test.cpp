// The UI as the renderer draws it, on hand-made canvases: icons are shapes and not plain
// fills, buttons show when they are pressed or out of use, sliders and fill amounts show
// their value, size markup makes bigger glyphs, and the platform's overlays sit where their
// hit test has them with their labels.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_system.h"
#include "support/gl_context.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Half the 1280 by 720 units the tests lay elements out in, so one pixel spans two units. An
// element of 200 units centred at (640, 360) covers pixels 270 to 370 across and 130 to 230 up,
// and the pixel ranges written out in tests below rest on this.
constexpr int kWidth = 640, kHeight = 360;

// GoogleTest builds a new fixture for each test, so the world, the renderer and the canvas start
// afresh. Most tests take one frame without the element or state under test and one with it, then
// count the pixels that differ.
struct UiDrawing : testing::Test {
    test::TestWorld w;
    render::Renderer renderer;
    // Set in SetUp and not owned here. element() dereferences it, so it must be set before the
    // first call.
    GameObject* canvas = nullptr;

    void SetUp() override {
        std::string error;
        // The context has to exist before the renderer is set up on it. A failed assertion here
        // leaves SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(test::sharedGl(kWidth, kHeight, error)) << error;
        ASSERT_TRUE(renderer.init(SKY_FONT_FILE, error)) << error;
        renderer.resize(kWidth, kHeight);
        canvas = &w->createObject("Canvas");
        canvas->addComponent<Canvas>().matchWidthOrHeight = 1.0f;
        // A dark, still backdrop: what is drawn over it stands out.
        GameObject& back = element("Backdrop", Vec2(640, 360), Vec2(1280, 720));
        back.addComponent<Image>().color = Vec4(0.05f, 0.05f, 0.08f, 1.0f);
        // Some tests ask for a screen rectangle before their first frame(), so the size must be
        // known by the end of SetUp.
        renderer.draw(*w);  // the UI takes the drawable's size
    }

    // Places an element in canvas units. Both anchors sit on the same corner, so the position is
    // measured from there and sizeDelta is the whole size, not an addition to the parent's. Tests
    // create what lies behind first and what lies over it later.
    GameObject& element(const char* name, Vec2 centre, Vec2 size) {
        GameObject& o = w->createObject(name, &canvas->transform());
        auto& r = o.addComponent<UiRect>();
        r.anchorMin = r.anchorMax = Vec2(0.0f);
        r.anchoredPosition = centre;
        r.sizeDelta = size;
        return o;
    }

    // Steps the world by a sixtieth of a second, draws it and reads back four bytes per pixel.
    // Changes made to a component just before the call are in the returned picture.
    std::vector<uint8_t> frame() {
        w->frame(1.0f / 60.0f);
        renderer.draw(*w);
        std::vector<uint8_t> px;
        int width = 0, height = 0;
        renderer.readPixels(px, width, height);
        return px;
    }

    // Pixels inside `r` (screen, origin bottom left) that differ between two frames.
    static int changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Rect& r, int* outside = nullptr) {
        int in = 0, out = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The buffer holds the top row first while y counts up from the bottom: y = 0
                // reads row 359, the last one.
                const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
                // The largest difference in a single colour channel decides, out of 255. Fainter
                // changes, such as the outermost blend of a soft edge, count neither inside nor
                // outside.
                if (d < 24) continue;
                // The pixel's centre is tested, so with a left edge at 270 pixel 270 counts as
                // inside (270.5) and pixel 269 as outside (269.5).
                const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                if (r.contains(p)) ++in;
                else ++out;
            }
        if (outside) *outside = out;
        return in;
    }
    // Colour of the pixel holding `p`, each channel from 0 to 1, with y up. The fraction is cut
    // off and nothing is clamped, so `p` must lie on the screen.
    static Vec3 pixel(const std::vector<uint8_t>& px, Vec2 p) {
        const size_t i = (static_cast<size_t>(kHeight - 1 - static_cast<int>(p.y)) * kWidth + static_cast<size_t>(p.x)) * 4;
        return Vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    }
};

TEST_F(UiDrawing, IconsAreShapesWhileAPlainImageFillsItsRectangle) {
    GameObject& o = element("Icon", Vec2(640, 360), Vec2(200, 200));
    auto& image = o.addComponent<Image>();
    o.setActive(false);
    const auto empty = frame();
    o.setActive(true);
    const Rect r = uiScreenRectOf(o);
    const float area = r.size.x * r.size.y;
    image.sprite = "";
    EXPECT_GT(changed(frame(), empty, r), area * 0.97f);
    for (const char* icon : {"lock", "check", "star", "coin", "gear", "arrow_up", "pause", "play", "home"}) {
        SCOPED_TRACE(icon);
        image.sprite = icon;
        int outside = 0;
        const int inside = changed(frame(), empty, r, &outside);
        // The rectangle is 100 by 100 pixels, so an icon has to change between 1500 and 8500 of
        // them: more than a speck, less than a filled square.
        EXPECT_GT(inside, area * 0.15f);
        EXPECT_LT(inside, area * 0.85f);
        EXPECT_EQ(outside, 0);
    }
    // Two icons differ in shape, not only in colour.
    image.sprite = "lock";
    const auto lock = frame();
    image.sprite = "check";
    // Colour and rectangle are the same in both frames, so these pixels can only come from the
    // shapes.
    EXPECT_GT(changed(frame(), lock, r), area * 0.1f);
}

TEST_F(UiDrawing, ButtonsLookPressedAndOutOfUse) {
    GameObject& o = element("Button", Vec2(640, 360), Vec2(300, 120));
    o.addComponent<Image>().color = Vec4(0.2f, 0.5f, 0.9f, 1.0f);
    o.getComponent<Image>()->sprite = "button";
    auto& button = o.addComponent<Button>();
    const Rect r = uiScreenRectOf(o);
    const auto idle = frame();
    const Vec3 face = pixel(idle, r.center());
    button.pointerDown();
    const auto pressed = frame();
    EXPECT_LT(glm::length(pixel(pressed, r.center())), glm::length(face) - 0.1f) << "a held button darkens";
    // Released before it is switched off, so that the held look does not mix with the look
    // measured next.
    button.pointerUp(false);
    button.interactable = false;
    const Vec3 off = pixel(frame(), r.center());
    EXPECT_LT(std::abs(off.r - off.b), 0.1f) << "a button out of use turns grey";
    // The idle face must be clearly blue, or the grey check above would also pass for a button
    // that had been grey all along.
    EXPECT_GT(std::abs(face.r - face.b), 0.5f);
}

TEST_F(UiDrawing, SlidersAndFillAmountsShowTheirValue) {
    GameObject& bar = element("Bar", Vec2(640, 200), Vec2(800, 40));
    auto& image = bar.addComponent<Image>();
    image.color = Vec4(1.0f, 0.8f, 0.2f, 1.0f);
    image.setFillAmount(0.25f);
    GameObject& s = element("Slider", Vec2(640, 500), Vec2(800, 40));
    s.addComponent<Image>().color = Vec4(1.0f, 1.0f, 1.0f, 0.5f);
    s.getComponent<Image>()->sprite = "bar";
    auto& slider = s.addComponent<Slider>();
    slider.setValueWithoutNotify(0.75f);
    const auto px = frame();
    const Rect b = uiScreenRectOf(bar), sr = uiScreenRectOf(s);
    // The point a fraction `t` along the rectangle from its left side, at mid height. The bar
    // spans pixels 120 to 520, so a fill of 0.25 ends at 220 and the samples at 0.2 and 0.3 fall
    // at 200 and 240, one on each side.
    auto at = [](const Rect& r, float t) { return Vec2(r.min.x + r.size.x * t, r.center().y); };
    EXPECT_GT(pixel(px, at(b, 0.2f)).r, 0.9f);
    EXPECT_LT(pixel(px, at(b, 0.3f)).r, 0.3f);
    // The slider's value of 0.75 ends at pixel 420, between the samples at 320 and 480. Only the
    // difference is checked, as the image itself is half transparent.
    EXPECT_GT(pixel(px, at(sr, 0.5f)).r, pixel(px, at(sr, 0.9f)).r + 0.3f) << "filled up to the value, dim beyond";
}

TEST_F(UiDrawing, SizeMarkupMakesBiggerGlyphsInTheSameLabel) {
    GameObject& small = element("Small", Vec2(320, 360), Vec2(500, 300));
    small.addComponent<Text>().setText("88");
    small.getComponent<Text>()->setFontSize(40);
    small.getComponent<Text>()->color = Vec4(1.0f);
    small.getComponent<Text>()->alignment = TextAlignment::MiddleCenter;
    GameObject& big = element("Big", Vec2(960, 360), Vec2(500, 300));
    big.addComponent<Text>().setText("<size=120>88</size>");
    big.getComponent<Text>()->setFontSize(40);
    big.getComponent<Text>()->color = Vec4(1.0f);
    big.getComponent<Text>()->alignment = TextAlignment::MiddleCenter;
    small.setActive(false);
    big.setActive(false);
    const auto none = frame();
    small.setActive(true);
    big.setActive(true);
    const auto both = frame();
    // The two rectangles do not overlap, so a single pair of frames measures both labels.
    const int s = changed(both, none, uiScreenRectOf(small)), b = changed(both, none, uiScreenRectOf(big));
    EXPECT_GT(s, 100);
    // 120 against 40 is three times the height and the width, hence nine times the area. Asking
    // for five leaves room for edge pixels, which weigh more in small glyphs.
    EXPECT_GT(b, s * 5) << "three times the size, about nine times the ink";
}

TEST_F(UiDrawing, AnOutlinedLabelReadsOverABrightSky) {
    // A white label on a near-white backdrop: its soft shadow stays pale, its edge is dark.
    GameObject& sky = element("Bright", Vec2(640, 360), Vec2(1280, 720));
    sky.addComponent<Image>().color = Vec4(0.95f, 0.95f, 0.97f, 1.0f);
    GameObject& o = element("Label", Vec2(640, 360), Vec2(600, 120));
    auto& t = o.addComponent<Text>();
    t.color = Vec4(1.0f);
    t.alignment = TextAlignment::MiddleCenter;
    t.setFontSize(60.0f);
    t.setText("Gates 3 / 8");
    // Counts dark pixels in the label's own rectangle, 300 by 60 pixels. The white text and the
    // pale backdrop both have a green far above 0.4, so neither adds to the count.
    auto dark = [&](const std::vector<uint8_t>& px) {
        int n = 0;
        for (float y = 150; y < 210; ++y)
            for (float x = 170; x < 470; ++x) n += pixel(px, Vec2(x, y)).g < 0.4f ? 1 : 0;
        return n;
    };
    // The same label without an outline comes first, to show that the dark pixels counted next are
    // the outline's.
    EXPECT_LT(dark(frame()), 20);
    t.outline = 3.0f;
    EXPECT_GT(dark(frame()), 400) << "a dark edge round every glyph";
}

TEST_F(UiDrawing, ATurnedIconPointsWhereItIsTurned) {
    GameObject& o = element("Arrow", Vec2(640, 360), Vec2(200, 200));
    auto& image = o.addComponent<Image>();
    image.sprite = "pointer";
    image.color = Vec4(1.0f);
    o.setActive(false);
    const auto empty = frame();
    o.setActive(true);
    const auto up = frame();
    // Half a turn swaps top and bottom whichever way the angle runs, so this test does not fix the
    // direction of rotation.
    image.rotation = 180.0f;
    const auto down = frame();
    // Only the tip reaches past three quarters of the way from the centre to the edge.
    const Rect top{Vec2(270, 219), Vec2(100, 11)}, bottom{Vec2(270, 130), Vec2(100, 11)};
    // The bands are the outermost 11 rows at each end of the icon, which spans 130 to 230.
    // Checking both bands for each angle shows that the tip moved and was not merely added.
    EXPECT_GT(changed(empty, up, top), 10);
    EXPECT_EQ(changed(empty, up, bottom), 0);
    EXPECT_GT(changed(empty, down, bottom), 10);
    EXPECT_EQ(changed(empty, down, top), 0);
}

TEST_F(UiDrawing, OverlaysSitWhereTheirHitTestIsWithLabelsAndCoverTheGame) {
    GameObject& o = element("Under", Vec2(640, 360), Vec2(1280, 720));
    o.addComponent<Image>().color = Vec4(0.9f, 0.1f, 0.1f, 1.0f);
    const auto before = frame();
    ScreenOverlay banner;
    banner.id = 1;
    banner.kind = "banner";
    banner.label = "Test ad · banner";
    banner.buttons = {"Close"};
    banner.size = Vec2(640, 200);
    w->app().overlays().show(banner);
    const auto withBanner = frame();
    const Vec2 screen(kWidth, kHeight);
    // The expected place comes from the layout function and not from fixed numbers, so drawing and
    // layout are held to each other.
    const Rect box = overlayRect(banner, screen);
    int outside = 0;
    EXPECT_GT(changed(withBanner, before, box, &outside), box.size.x * box.size.y * 0.9f);
    EXPECT_EQ(outside, 0);
    // The close button is drawn where a tap closes it, and its label is on it.
    const Rect close = overlayButtonRect(banner, 0, screen);
    // Three pixels in from the corner lies on the button's face, clear of the label in its middle.
    const Vec3 c = pixel(withBanner, close.min + Vec2(3.0f));
    EXPECT_GT(c.b, c.r + 0.3f);
    int dark = 0, light = 0;
    for (int y = static_cast<int>(close.min.y); y < static_cast<int>(close.max().y); ++y)
        for (int x = static_cast<int>(close.min.x); x < static_cast<int>(close.max().x); ++x)
            (glm::length(pixel(withBanner, Vec2(x, y))) > 1.6f ? light : dark)++;
    // The longest possible colour is about 1.73, for white, so a length above 1.6 takes a nearly
    // white pixel, which the bluish face is not.
    EXPECT_GT(light, 30) << "the label's glyphs";

    ScreenOverlay full;
    full.id = 2;
    full.kind = "interstitial";
    full.label = "Test ad · interstitial";
    full.fullScreen = true;
    full.secondsLeft = 3.2f;
    // The banner is still showing, so the full-screen overlay has to cover it as well as the red
    // element.
    w->app().overlays().show(full);
    const auto covered = frame();
    EXPECT_LT(pixel(covered, Vec2(5, 5)).r, 0.2f) << "nothing of the game shows";
    // A second sample, 100 pixels below the middle, since the corner alone would not show that the
    // cover reaches inwards.
    EXPECT_LT(pixel(covered, screen * 0.5f + Vec2(0, -100)).r, 0.2f);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

TEST_F(UiDrawing, TheLogoAndTheModesPicturesAreDrawnInsideTheirRectanglesAndDiffer) {
    GameObject& o = element("Picture", Vec2(640, 360), Vec2(600, 140));
    auto& image = o.addComponent<Image>();
    o.setActive(false);
    const auto empty = frame();
    o.setActive(true);
    // The logo: lettering and a trail on nothing, all inside its strip.
    image.sprite = "logo";
    EXPECT_TRUE(render::UiPainter::knownSprite("logo"));
    Rect r = uiScreenRectOf(o);
    int outside = 0;
    EXPECT_GT(changed(frame(), empty, r, &outside), r.size.x * r.size.y * 0.2f);
    EXPECT_EQ(outside, 0);
    // A mode's picture fills its card, and no two look alike.
    o.getComponent<UiRect>()->sizeDelta = Vec2(452, 248);
    // The rectangle is held by value, so it has to be fetched again after the resize. `empty`
    // stays valid, as it was taken with the element off.
    r = uiScreenRectOf(o);
    std::vector<std::vector<uint8_t>> shown;
    for (const char* name : {"mode_missions", "mode_landings", "mode_marker", "mode_hills"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(render::UiPainter::knownSprite(name));
        image.sprite = name;
        shown.push_back(frame());
        EXPECT_GT(changed(shown.back(), empty, r, &outside), r.size.x * r.size.y * 0.9f);
        EXPECT_EQ(outside, 0);
    }
    // Compares each pair once, six for four pictures. The index in the message tells which two
    // look too much alike.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_GT(changed(shown[i], shown[j], r), r.size.x * r.size.y * 0.1f) << i << " " << j;
}

}  // namespace
}  // namespace sky
