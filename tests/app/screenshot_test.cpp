// Pictures of the game drawn on the software rasteriser, checked by their pixels: the sky and
// the ground of a level, the controls where the hit test has them, the complete panel after
// a win, and the same frames giving the same pixels twice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/autopilot.h"
#include "engine/alloc_counter.h"
#include "engine/render/renderer.h"
#include "engine/render/sky_styles.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/equipment/panel_cover.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/state/saved_settings.h"
#include "support/gl_context.h"
#include "support/test_world.h"

namespace sky {
namespace {

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // Pixel (x, y) with y counted from the bottom, as the UI counts.
    Vec3 at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return Vec3(p[0], p[1], p[2]) / 255.0f;
    }
    // The mean colour of a band of rows (from the bottom) over the columns x0..x1.
    Vec3 mean(int x0, int x1, int y0, int y1) const {
        Vec3 sum(0.0f);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += at(x, y);
        return sum / static_cast<float>(std::max(n, 1));
    }
};

// Where two pictures differ: the bounding box (origin bottom left) and the count.
struct Difference {
    int count = 0;
    Rect box;
};
Difference differ(const Picture& a, const Picture& b) {
    Difference d;
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Vec3 delta = glm::abs(a.at(x, y) - b.at(x, y));
            if (std::max({delta.r, delta.g, delta.b}) < 12.0f / 255.0f) continue;
            ++d.count;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (d.count) d.box = {Vec2(static_cast<float>(x0), static_cast<float>(y0)), Vec2(static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1))};
    return d;
}

bool within(const Rect& inner, const Rect& outer, float slack) {
    return inner.min.x >= outer.min.x - slack && inner.min.y >= outer.min.y - slack &&
           inner.max().x <= outer.max().x + slack && inner.max().y <= outer.max().y + slack;
}

class Screenshot : public testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 360;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::sharedGl(kWidth, kHeight, error)) << "no OpenGL ES context: " << error;
        ASSERT_TRUE(renderer.init(SKY_FONT_FILE, error)) << error;
        renderer.resize(kWidth, kHeight);
    }

    Picture draw(World& world, const char* saveAs = nullptr) {
        renderer.draw(world);
        Picture p;
        renderer.readPixels(p.rgba, p.width, p.height);
        if (const char* dir = std::getenv("SKY_SCREENSHOT_DIR"); dir && saveAs) {
            std::string error;
            EXPECT_TRUE(render::writePng(std::filesystem::path(dir) / saveAs, p.rgba, p.width, p.height, error)) << error;
        }
        return p;
    }

    // Mode 1 level 1 with button steering, a second into the flight.
    void startLevel(test::TestWorld& w) {
        w->store().setInt("Mode", 0);
        w->store().setInt("ButtonControls", 1);
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        w.run(1.0);
    }

    render::Renderer renderer;
};

TEST_F(Screenshot, LevelShowsItsSkyAboveAndTheGroundBelow) {
    test::TestWorld w;
    startLevel(w);
    // Columns clear of the top corner controls and the level slider.
    const int x0 = kWidth * 40 / 128, x1 = kWidth * 44 / 128;
    for (const char* name : {"sky_noon", "sky_night", "sky_sunset"}) {
        SCOPED_TRACE(name);
        w->renderSettings().skybox = name;
        const Picture p = draw(*w, (std::string(name) + ".png").c_str());
        const render::SkyStyle& s = render::skyStyle(name);
        const Vec3 top = p.mean(x0, x1, kHeight - 4, kHeight);
        // The top rows lie between the style's zenith and horizon, up to its sun's glow.
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(top[c], std::min(s.zenith[c], s.horizon[c]) - 0.05f) << "channel " << c;
            EXPECT_LE(top[c], std::max(s.zenith[c], s.horizon[c]) + 0.12f) << "channel " << c;
        }
    }
    // Below the horizon is the ground: hiding the terrain changes the bottom rows there.
    w->renderSettings().skybox = "sky_noon";
    const Picture with = draw(*w);
    const Vec3 ground = with.mean(kWidth * 45 / 100, kWidth * 55 / 100, 8, 24);
    EXPECT_GT(ground.g, ground.b) << "the ground is green, not sky or sea";
    w->find("Terrain")->setActive(false);
    const Picture without = draw(*w);
    const Vec3 bare = without.mean(kWidth * 45 / 100, kWidth * 55 / 100, 8, 24);
    EXPECT_GT(glm::length(ground - bare), 0.1f);
    EXPECT_GT(differ(with, without).count, kWidth * kHeight / 4);
}

TEST_F(Screenshot, SteeringButtonsAndTheLevelLabelAreDrawnWhereTheHitTestHasThem) {
    test::TestWorld w;
    startLevel(w);
    const Picture all = draw(*w, "controls.png");
    for (const char* path : {"Canvas/UP", "Canvas/Down", "Canvas/Left", "Canvas/Right", "Canvas/LevelText"}) {
        SCOPED_TRACE(path);
        GameObject* o = w->find(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy());
        const Rect r = uiScreenRectOf(*o);
        o->setActive(false);
        const Picture hidden = draw(*w);
        o->setActive(true);
        const Difference d = differ(all, hidden);
        ASSERT_GT(d.count, 0) << "nothing drawn for it";
        EXPECT_TRUE(within(d.box, r, 1.5f)) << "drawn at " << d.box.min.x << "," << d.box.min.y << " size "
                                            << d.box.size.x << "x" << d.box.size.y << ", laid out at " << r.min.x
                                            << "," << r.min.y << " size " << r.size.x << "x" << r.size.y;
        // A button fills most of its square; a label's glyphs cover a real share of its line.
        EXPECT_GT(d.count, static_cast<int>(r.size.x * r.size.y * (o->getComponent<Text>() ? 0.05f : 0.4f)));
    }
    // The label reads "Level  1": glyph pixels are light, over whatever is behind.
    const Rect label = uiScreenRectOf(*w->find("Canvas/LevelText"));
    int bright = 0;
    for (int y = static_cast<int>(label.min.y); y < static_cast<int>(label.max().y); ++y)
        for (int x = static_cast<int>(label.min.x); x < static_cast<int>(label.max().x); ++x)
            if (glm::all(glm::greaterThan(all.at(x, y), Vec3(0.92f)))) ++bright;
    EXPECT_GT(bright, 40);
}

TEST_F(Screenshot, AfterTheAutopilotWinsTheCompletePanelCoversTheCentre) {
    test::TestWorld w;
    w->store().setInt("Mode", 0);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    Autopilot pilot(*w, Autopilot::Goal::FlyTheRoute);
    w->setPlatformEvents([&] { pilot.step(); });
    const double end = w->time().unscaledTime + 300.0;
    while (pilot.outcome() == Autopilot::Outcome::None && w->time().unscaledTime < end) w->frame(1.0f / 60.0f);
    ASSERT_EQ(pilot.outcome(), Autopilot::Outcome::Complete);
    w.run(0.5);
    const Picture p = draw(*w, "complete.png");
    GameObject* panel = w->find("Canvas/CompletePanel");
    ASSERT_NE(panel, nullptr);
    const Rect r = uiScreenRectOf(*panel);
    ASSERT_TRUE(r.contains(Vec2(kWidth, kHeight) * 0.5f));
    // The panel's dark green shows across it, between its title and buttons.
    for (Vec2 f : {Vec2(0.04f, 0.5f), Vec2(0.96f, 0.5f), Vec2(0.1f, 0.92f), Vec2(0.9f, 0.92f), Vec2(0.5f, 0.05f)}) {
        const Vec2 at = r.min + r.size * f;
        const Vec3 c = p.mean(static_cast<int>(at.x) - 1, static_cast<int>(at.x) + 2, static_cast<int>(at.y) - 1,
                              static_cast<int>(at.y) + 2);
        EXPECT_GT(c.g, c.r + 0.08f) << "at " << f.x << ", " << f.y;
        EXPECT_GT(c.g, c.b + 0.08f) << "at " << f.x << ", " << f.y;
        EXPECT_LT(c.g, 0.5f) << "at " << f.x << ", " << f.y;
    }
    // Closing the panel brings back what it took away (the pause and settings buttons, the
    // throttle); the comparison is about the panel's own pixels, so those stay hidden.
    const PanelCover* cover = panel->getComponent<PanelCover>();
    ASSERT_NE(cover, nullptr);
    std::vector<GameObject*> covered;
    for (const Ref<GameObject>& c : cover->covers)
        if (GameObject* o = c.get(); o && !o->activeSelf()) covered.push_back(o);
    panel->setActive(false);
    for (GameObject* o : covered) o->setActive(false);
    const Difference d = differ(p, draw(*w));
    EXPECT_TRUE(within(d.box, r, 6.0f));
    EXPECT_GT(d.count, static_cast<int>(r.size.x * r.size.y * 0.6f));
}

// Mode 2's mini-map draws each of the level's gates and its finish where the map has them:
// taking one icon away changes the picture only inside that icon's place, and visibly.
TEST_F(Screenshot, TheMiniMapDrawsTheGatesAndTheFinishWhereTheyAre) {
    test::TestWorld w;
    saved::Mode.set(w->store(), 1);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(1.0);
    const Picture all = draw(*w, "minimap.png");
    const Rect map = uiScreenRectOf(*w->find("Canvas/MiniMap"));
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        GameObject* icon = w->find("Canvas/MiniMap/Mark" + std::to_string(i));
        ASSERT_NE(icon, nullptr);
        if (!icon->activeSelf()) continue;
        ++shown;
        SCOPED_TRACE(icon->name());
        const Rect r = uiScreenRectOf(*icon);
        EXPECT_TRUE(within(r, map, 0.0f)) << "on the map";
        icon->setActive(false);
        const Difference d = differ(all, draw(*w));
        icon->setActive(true);
        EXPECT_TRUE(within(d.box, r, 2.0f));
        EXPECT_GE(d.count, 8);
    }
    EXPECT_GE(shown, 3);  // at least two gates and the finish
}

TEST_F(Screenshot, AFrameInFlightAllocatesNothingAndTakesFewDrawCalls) {
    for (int level : {0, 8, 14}) {
        SCOPED_TRACE(level);
        test::TestWorld w;
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", level);
        w->store().setInt("unlocked", level);
        ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        Autopilot pilot(*w, Autopilot::Goal::FlyTheRoute);
        w->setPlatformEvents([&] { pilot.step(); });
        for (int i = 0; i < 240; ++i) {
            w->frame(1.0f / 60.0f);
            if (i % 20 == 0) renderer.draw(*w);
        }
        for (int i = 0; i < 30; ++i) {
            w->frame(1.0f / 60.0f);
            const long long before = heapAllocations();
            renderer.draw(*w);
            ASSERT_EQ(heapAllocations() - before, 0) << "frame " << i;
            ASSERT_LE(renderer.lastFrame().drawCalls, 60);
        }
    }
}

TEST_F(Screenshot, TheSameFramesGiveTheSamePixels) {
    auto fly = [&](int frames) {
        test::TestWorld w;
        w->store().setInt("Mode", 0);
        w->store().setInt("Level", 1);
        w->store().setInt("unlocked", 1);
        EXPECT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
        Autopilot pilot(*w, Autopilot::Goal::FlyTheRoute);
        w->setPlatformEvents([&] { pilot.step(); });
        for (int i = 0; i < frames; ++i) w->frame(1.0f / 60.0f);
        return draw(*w, "flight.png").rgba;
    };
    const auto first = fly(400);
    const auto second = fly(400);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == fly(430)) << "the picture moves with the flight";
}

}  // namespace
}  // namespace sky
