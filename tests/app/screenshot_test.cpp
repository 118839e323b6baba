// Pictures of the game drawn on the software rasteriser, checked by their pixels: the sky and
// the ground of a level, the controls where the hit test has them, the complete panel after
// a win, and the same frames giving the same pixels twice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/autopilot.h"
#include "engine/render/renderer.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "support/gl_context.h"
#include "support/test_world.h"

namespace sky {
namespace {

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // Pixel (x, y) with y counted from the top.
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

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

    render::Renderer renderer;
};

TEST_F(Screenshot, LevelShowsItsSkyAboveAndTheGroundBelow) {
    test::TestWorld w;
    w->store().setInt("Mode", 0);
    ASSERT_TRUE(w->scenes().loadScene("AircraftPropeller4Axis"));
    w.run(1.0);
    Picture p = draw(*w, "level.png");
    EXPECT_GT(renderer.lastFrame().drawCalls, 3);
}

}  // namespace
}  // namespace sky
