// The 3-D half of the renderer on hand-made scenes: which camera draws and where it looks,
// models by name (a missing one as a box, reported), the spinning part of a model, and a
// steady frame's allocations and draw calls.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/alloc_counter.h"
#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sky_styles.h"
#include "engine/mesh.h"
#include "support/gl_context.h"
#include "support/test_world.h"

namespace sky {
namespace {

// The context, the renderer's size and the index arithmetic in centre() all use these two values.
// Some pixel limits below scale with them, such as kWidth * 12, while others are fixed counts,
// such as 50 changed pixels, and need another look when the size changes.
constexpr int kWidth = 320, kHeight = 180;

struct SceneDrawing : testing::Test {
    test::TestWorld w;
    render::Renderer renderer;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(test::sharedGl(kWidth, kHeight, error)) << error;
        ASSERT_TRUE(renderer.init(SKY_FONT_FILE, error)) << error;
        renderer.resize(kWidth, kHeight);
        w->renderSettings().skybox = "sky_desert";  // no clouds or stars: a still sky
    }
    GameObject& model(const char* name, const char* mesh, Vec3 at, Vec4 color = Vec4(1.0f)) {
        GameObject& o = w->createObject(name);
        o.transform().setPosition(at);
        auto& m = o.addComponent<MeshRenderer>();
        m.mesh = mesh;
        m.color = color;
        return o;
    }
    LineRenderer& guideLine(float width, Vec4 color) {
        auto& line = w->createObject("Guide").addComponent<LineRenderer>();
        line.width = width;
        line.color = color;
        return line;
    }
    Camera& camera(const char* name, Vec3 at, int depth = 0) {
        GameObject& o = w->createObject(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<Camera>();
        c.depth = depth;
        return c;
    }
    std::vector<uint8_t> frame() {
        w->frame(1.0f / 60.0f);
        renderer.draw(*w);
        std::vector<uint8_t> px;
        int width = 0, height = 0;
        renderer.readPixels(px, width, height);
        return px;
    }
    // A height-map ground of W x W samples `spacing` apart, laid out as the terrain lays one out.
    template <typename Height>
    void heightGround(int W, float spacing, Height height) {
        auto ground = std::make_shared<Mesh>();
        std::vector<Vec3> v;
        std::vector<int32_t> t;
        for (int r = 0; r < W; ++r)
            for (int c = 0; c < W; ++c)
                v.emplace_back(spacing * static_cast<float>(r - W / 2), height(c, r), spacing * static_cast<float>(c - W / 2));
        t.resize(static_cast<size_t>((W - 1) * (W - 1) * 6));
        for (int c = 0; c + 1 < W; ++c)
            for (int r = 0; r + 1 < W; ++r) {
                const int d = c + r * W;
                const size_t base = 6 * static_cast<size_t>(c + r * (W - 1));
                const int corners[6] = {d + W, d, d + W + 1, d, d + 1, d + W + 1};
                for (size_t k = 0; k < 6; ++k) t[base + k] = corners[k];
            }
        ground->setVertices(v);
        ASSERT_TRUE(ground->setTriangles(t));
        ground->recalculateBounds();
        ground->recalculateNormals();
        w->createObject("Ground").addComponent<MeshRenderer>().sharedMesh = ground;
    }
    static Vec3 centre(const std::vector<uint8_t>& px) {
        const size_t i = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
        return Vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    }
    static bool red(Vec3 c) { return c.r > 0.35f && c.r > 2.0f * c.g && c.r > 2.0f * c.b; }
};

TEST_F(SceneDrawing, TheLiveCameraOfHighestDepthDrawsAndTurnsToItsTarget) {
    GameObject& box = model("Box", "box", Vec3(0, 0, 40), Vec4(1, 0, 0, 1));
    box.transform().setLocalScale(Vec3(10.0f));
    camera("Main", Vec3(0.0f));
    EXPECT_TRUE(red(centre(frame()))) << "the box straight ahead";
    Camera& side = camera("Side", Vec3(200, 0, 40), 1);
    EXPECT_FALSE(red(centre(frame()))) << "the deeper camera looks along +z, past the box";
    side.lookAt = &box;
    EXPECT_TRUE(red(centre(frame()))) << "turned to its target";
    // With the camera of depth 1 switched off, the one of depth 0 has to take over again without
    // being touched itself.
    side.gameObject().setActive(false);
    EXPECT_TRUE(red(centre(frame())));
    // Without any camera there is sky and nothing of the scene.
    w->find("Main")->setActive(false);
    EXPECT_FALSE(red(centre(frame())));
}

// The guide line runs from the plane to its target; when the target lies behind the camera
// the line passes beside the eye. It stays a thin ribbon, not a wedge across the view.
TEST_F(SceneDrawing, ALinePassingBesideTheEyeStaysAThinRibbon) {
    camera("Main", Vec3(0.0f));
    auto& line = guideLine(2.0f, Vec4(1.0f, 0.9f, 0.0f, 1.0f));
    struct Case {
        const char* what;
        Vec3 a, b;
    } cases[] = {
        {"from behind the eye to far ahead", Vec3(1.0f, -0.5f, -20.0f), Vec3(1.0f, -0.5f, 200.0f)},
        {"from ahead to behind, across", Vec3(-30.0f, -2.0f, 40.0f), Vec3(2.0f, 0.5f, -10.0f)},
        {"close in front, along the view", Vec3(0.3f, -0.3f, 1.0f), Vec3(0.3f, -0.3f, 100.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.setPosition(0, c.a);
        line.setPosition(1, c.b);
        const std::vector<uint8_t> px = frame();
        size_t yellow = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] > 200 && px[i + 1] > 170 && px[i + 2] < 90) ++yellow;
        EXPECT_GT(yellow, 0u) << "the line shows";
        EXPECT_LT(yellow, px.size() / 4 / 20) << "a ribbon, not a wedge over the view";
    }
}

// The plane casts a soft shadow on the ground right below it, gone when it flies high.
TEST_F(SceneDrawing, ThePlaneCastsAShadowOnTheGroundBelowIt) {
    // A flat field of 400 m, built in code as the terrain is.
    auto field = std::make_shared<Mesh>();
    std::vector<Vec3> v;
    std::vector<int32_t> t;
    const int n = 21;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) v.emplace_back(-200.0f + 20.0f * static_cast<float>(i), 0.0f, -200.0f + 20.0f * static_cast<float>(j));
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int d = i + j * n;
            for (int k : {d, d + n, d + n + 1, d, d + n + 1, d + 1}) t.push_back(k);
        }
    field->setVertices(v);
    ASSERT_TRUE(field->setTriangles(t));
    field->recalculateBounds();
    field->recalculateNormals();
    GameObject& ground = w->createObject("Ground");
    ground.addComponent<MeshRenderer>().sharedMesh = field;
    GameObject& spot = w->createObject("Spot");  // the point of the ground below the plane
    GameObject& plane = model("Plane", "plane_0", Vec3(0, 12, 0));
    camera("Main", Vec3(0, 45, -35)).lookAt = &spot;
    struct Case {
        const char* what;
        Vec3 at;
        bool shadow;
    } cases[] = {
        {"low over the field", Vec3(0, 12, 0), true},
        {"off to the side", Vec3(250, 12, 0), false},
        {"high above", Vec3(0, 400, 0), false},
    };
    const Vec3 lit = centre(frame());  // the plane is first seen here: no trail of a jump to it
    (void)lit;
    float without = 0.0f, with = 0.0f;
    for (const Case& c : cases) {
        plane.transform().setPosition(c.at);
        frame();
        const Vec3 px = centre(frame());
        const float brightness = px.r + px.g + px.b;
        (c.shadow ? with : without) = std::max(c.shadow ? with : without, brightness);
        SCOPED_TRACE(c.what);
        EXPECT_GT(brightness, 0.05f) << "the ground is drawn";
    }
    EXPECT_LT(with, 0.75f * without) << "the ground under the low plane is darker";
}

// The sea mirrors the sun: seen where the sun's reflection falls, it glints; a quarter
// turn away, it does not.
TEST_F(SceneDrawing, TheSeaGlintsWhereItMirrorsTheSun) {
    model("Sea", "water", Vec3(0.0f));
    GameObject& spot = w->createObject("Spot");
    Camera& eye = camera("Main", Vec3(0.0f));
    eye.farClipPlane = 9000.0f;
    eye.lookAt = &spot;
    const Vec3 sun = render::skyStyle("sky_desert").sunDirection();
    const Vec3 mirror(-sun.x, sun.y, -sun.z);  // from the water towards the eye that sees the sun in it
    auto patch = [&](Vec3 toEye) {
        eye.transform().setPosition(toEye * 300.0f);
        frame();
        const std::vector<uint8_t> px = frame();
        float sum = 0.0f;
        for (int y = kHeight / 2 - 6; y <= kHeight / 2 + 6; ++y)
            for (int x = kWidth / 2 - 6; x <= kWidth / 2 + 6; ++x) {
                const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
                sum += static_cast<float>(px[i] + px[i + 1] + px[i + 2]) / (3.0f * 255.0f);
            }
        return sum / 169.0f;
    };
    const float glint = patch(mirror);
    const float away = patch(glm::angleAxis(90.0f * kDeg2Rad, kUp) * mirror);
    EXPECT_GT(glint, 0.6f) << "the sun's glint";
    EXPECT_LT(away, glint - 0.25f) << "no glint a quarter turn away";
}

// A clear night has stars overhead, where nothing covers the sky; a day has none.
TEST_F(SceneDrawing, StarsShowInTheNightSkyAndNotThroughWhatCoversIt) {
    GameObject& overhead = w->createObject("Overhead");
    overhead.transform().setPosition(Vec3(66.0f, 64.0f, 38.0f));  // the upper sky, clear of the sun and the moon
    Camera& eye = camera("Main", Vec3(0.0f));
    eye.lookAt = &overhead;
    GameObject& lid = model("Lid", "box", Vec3(20.0f, 19.0f, 11.0f), Vec4(0.02f, 0.02f, 0.02f, 1.0f));
    auto starPixels = [&](const char* sky, bool covered) {
        w->renderSettings().skybox = sky;
        lid.setActive(covered);
        frame();
        const std::vector<uint8_t> px = frame();
        // A star is a speck: far brighter than the sky a few pixels either side of it.
        auto level = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            return px[i] + px[i + 1] + px[i + 2];
        };
        int specks = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 4; x + 4 < kWidth; ++x)
                specks += level(x, y) > 60 + std::max(level(x - 4, y), level(x + 4, y));
        return specks;
    };
    lid.transform().setLocalScale(Vec3(400.0f, 1.0f, 400.0f));
    EXPECT_GT(starPixels("sky_night", false), 20) << "stars overhead";
    EXPECT_EQ(starPixels("sky_night", true), 0) << "none through the lid";
    EXPECT_EQ(starPixels("sky_desert", false), 0) << "none by day";
}

// A device that cannot hold the frame rate draws the world at a lower resolution: the
// picture still fills the screen, the same scene in the same place.
TEST_F(SceneDrawing, AtAScaleTheWorldIsDrawnSmallerAndStretchedOverTheScreen) {
    GameObject& box = model("Box", "box", Vec3(0, 0, 40), Vec4(1, 0, 0, 1));
    box.transform().setLocalScale(Vec3(10.0f));
    camera("Main", Vec3(0.0f));
    const std::vector<uint8_t> full = frame();
    renderer.setSceneScale(0.5f);
    EXPECT_FLOAT_EQ(renderer.sceneScale(), 0.5f);
    const std::vector<uint8_t> half = frame();
    EXPECT_TRUE(red(centre(half)));
    // Sky in the corners as at full size, not the empty framebuffer.
    for (size_t corner : {size_t{0}, static_cast<size_t>(kWidth - 1), static_cast<size_t>(kWidth * (kHeight - 1))}) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(half[corner * 4 + static_cast<size_t>(c)], full[corner * 4 + static_cast<size_t>(c)], 12);
    }
    renderer.setSceneScale(0.0f);
    EXPECT_FLOAT_EQ(renderer.sceneScale(), 0.25f) << "a quarter at least";
    renderer.setSceneScale(1.0f);
}

// A height-map ground far from the eye is drawn with fewer triangles.
TEST_F(SceneDrawing, FarGroundIsDrawnWithFewerTriangles) {
    const int W = 129;
    heightGround(W, 40.0f, [](int c, int r) {
        return 150.0f * std::sin(static_cast<float>(c) * 1.3f) * std::cos(static_cast<float>(r) * 1.7f);
    });
    GameObject& spot = w->createObject("Spot");
    Camera& eye = camera("Main", Vec3(0, 150, -200));
    eye.farClipPlane = 9000.0f;
    eye.lookAt = &spot;
    spot.transform().setPosition(Vec3(0, 0, 100));
    frame();
    const int near = renderer.lastFrame().triangles;
    // From high up the whole ground is in view, most of it far off.
    eye.transform().setPosition(Vec3(0, 700, -900));
    spot.transform().setPosition(Vec3(0, 0, 200));
    frame();
    const int far = renderer.lastFrame().triangles;
    EXPECT_LT(far, W * W) << "far chunks coarser: fewer than a full-detail half of the ground";
    EXPECT_GT(near, 0);
}

TEST_F(SceneDrawing, ARingSmallOnScreenIsDrawnWithFewerTrianglesAndStillSeen) {
    GameObject& ring = model("Gate", "gate_ring", Vec3(0, 0, 60));
    camera("Main", Vec3(0.0f));
    auto orangePixels = [](const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] > 150 && px[i + 1] > 60 && px[i + 1] < 190 && px[i + 2] < 90;
        return n;
    };
    struct Case {
        float distance;
        bool far;
    };
    int nearTriangles = 0;
    for (const Case c : {Case{60.0f, false}, Case{900.0f, true}, Case{60.0f, false}}) {
        ring.transform().setPosition(Vec3(0, 0, c.distance));
        const std::vector<uint8_t> px = frame();
        const int triangles = renderer.lastFrame().triangles;
        EXPECT_GT(orangePixels(px), 0) << "the ring is seen at " << c.distance << " m";
        if (!c.far) nearTriangles = triangles;
        else EXPECT_LT(triangles, nearTriangles - 300) << "at " << c.distance << " m the far body is drawn";
    }
    EXPECT_EQ(renderer.lastFrame().triangles, nearTriangles) << "close again: the full body";
}

TEST_F(SceneDrawing, GroundWhollyUnderTheSeaIsNotDrawnFromAboveIt) {
    // A sea floor from 60 m down to 10 m down, the sea at 0.
    heightGround(65, 20.0f, [](int c, int r) { return -35.0f + 25.0f * std::sin(static_cast<float>(c + r) * 0.2f); });
    GameObject& sea = model("Sea", "water", Vec3(0.0f));
    Camera& eye = camera("Main", Vec3(0, 80, -200));
    GameObject& spot = w->createObject("Spot");
    eye.lookAt = &spot;
    struct Case {
        const char* what;
        float seaLevel, eyeHeight;
        bool groundDrawn;
    };
    const Case cases[] = {
        {"no sea over the ground", -100.0f, 80.0f, true},
        {"the eye above the sea", 0.0f, 80.0f, false},
        {"the eye under the sea", 0.0f, -5.0f, true},
    };
    for (const Case& c : cases) {
        sea.transform().setPosition(Vec3(0, c.seaLevel, 0));
        eye.transform().setPosition(Vec3(0, c.eyeHeight, -200));
        spot.transform().setPosition(Vec3(0, c.eyeHeight - 60.0f, 100));
        frame();
        const int triangles = renderer.lastFrame().triangles;
        if (c.groundDrawn)
            EXPECT_GT(triangles, 4000) << c.what;
        else
            EXPECT_LT(triangles, 2000) << c.what;
    }
}

TEST_F(SceneDrawing, AModelTheLibraryLacksIsDrawnAsABoxAndReported) {
    GameObject& o = model("Odd", "no_such_model", Vec3(0, 0, 20), Vec4(1, 0, 0, 1));
    o.transform().setLocalScale(Vec3(6.0f));
    camera("Main", Vec3(0.0f));
    EXPECT_TRUE(red(centre(frame())));
    EXPECT_EQ(w.log->count("no model named 'no_such_model'", LogLevel::Error), 1);
    // This one stands behind the camera at z = -50, so it changes the set of models but not the
    // view.
    model("Other", "coin", Vec3(0, 0, -50));  // the renderer's lists are rebuilt
    frame();
    EXPECT_EQ(w.log->count("no model named 'no_such_model'", LogLevel::Error), 1) << "once, not every frame";
}

TEST_F(SceneDrawing, ThePropellerTurnsWithTheSpinAngleAndTheBodyStaysPut) {
    GameObject& plane = model("Plane", "plane_0", Vec3(0, 0, 0));
    plane.transform().setRotation(eulerDegrees(Vec3(0, 180, 0)));  // nose to the camera
    camera("Main", Vec3(0, 0, -14));
    auto* m = plane.getComponent<MeshRenderer>();
    const auto still = frame();
    m->spinAngle = 0.8f;
    const auto turned = frame();
    int changed = 0;
    // Only the first channel is compared, with a step of more than 30 of 255, so slight shading
    // noise does not count. The upper limit, a quarter of the view or 14400 pixels, would be
    // passed if the whole plane turned and not just its propeller.
    for (size_t i = 0; i < still.size(); i += 4)
        if (std::abs(int(still[i]) - int(turned[i])) > 30) ++changed;
    EXPECT_GT(changed, 50);
    EXPECT_LT(changed, kWidth * kHeight / 4);
}

// Sums the steps of the three colour channels and leaves alpha out: 15 more in each gives 45 and
// counts, 13 more gives 39 and does not. Both frames must have the same size, as b is read by a's
// indices.
int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) + std::abs(int(a[i + 2]) - int(b[i + 2])) > 40) ++n;
    return n;
}

TEST_F(SceneDrawing, TheGuideLineIsARibbonThroughItsPoints) {
    camera("Main", Vec3(0.0f));
    auto& line = guideLine(1.0f, Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    line.setPosition(0, Vec3(-30, 0, 50));
    line.setPosition(1, Vec3(30, 0, 50));
    const auto shown = frame();
    EXPECT_GT(centre(shown).r, 0.8f);
    EXPECT_LT(centre(shown).g, 0.3f);
    line.setEnabled(false);
    const auto hidden = frame();
    const int n = differing(shown, hidden);
    EXPECT_GT(n, kWidth / 2) << "across the view";
    EXPECT_LT(n, kWidth * 12) << "a thin ribbon, not a wall";
}

TEST_F(SceneDrawing, EffectsBurstFromWhereTheyGoLiveAndMoveOn) {
    camera("Main", Vec3(0.0f));
    const auto empty = frame();
    for (ParticleStyle style : {ParticleStyle::Explosion, ParticleStyle::Smoke, ParticleStyle::Celebration,
                                ParticleStyle::Splash, ParticleStyle::Burst, ParticleStyle::Sparkle}) {
        SCOPED_TRACE(static_cast<int>(style));
        GameObject& o = w->createObject("Effect");
        o.transform().setPosition(Vec3(0, -5, 80));
        auto& p = o.addComponent<ParticleSystem>();
        p.style = style;
        const auto early = frame();
        for (int i = 0; i < 20; ++i) w->frame(1.0f / 60.0f);
        const auto later = frame();
        EXPECT_GT(differing(early, empty), 20);
        EXPECT_GT(differing(later, early), 20) << "the particles move";
        o.setActive(false);
        EXPECT_EQ(differing(frame(), empty), 0) << "nothing left once it is off";
    }
}

TEST_F(SceneDrawing, ASteadyFrameAllocatesNothingAndBatchesModelsByPart) {
    camera("Main", Vec3(0, 20, -60));
    for (int i = 0; i < 40; ++i) model("Coin", "coin", Vec3((i % 8) * 12.0f - 42.0f, 0, (i / 8) * 12.0f));
    for (int i = 0; i < 10; ++i) model("Gate", "gate_ring", Vec3(i * 30.0f, 0, 200));
    model("Plane", "plane_3", Vec3(0, 10, 0));
    frame();
    frame();
    const long long before = heapAllocations();
    renderer.draw(*w);
    EXPECT_EQ(heapAllocations() - before, 0);
    // Sky, coins, gates, the plane's body and propeller, the billboards (the sun's glow, the
    // plane's shadow) and the UI pass (empty here).
    EXPECT_LE(renderer.lastFrame().drawCalls, 6);
    EXPECT_GE(renderer.lastFrame().drawCalls, 4);
}

}  // namespace
}  // namespace sky
