// Lines as ribbons: cut at the near plane, facing the eye, bounded in width on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ribbon.h"

namespace sky::render {
namespace {

RibbonView view() {
    RibbonView v;
    v.eye = Vec3(0.0f);
    v.forward = Vec3(0, 0, 1);
    v.up = Vec3(0, 1, 0);
    v.nearPlane = 0.5f;
    v.unitsPerPixel = 2.0f * std::tan(30.0f * kDeg2Rad) / 720.0f;  // 60 degrees over 720 pixels
    return v;
}

struct Case {
    const char* what;
    Vec3 a, b;
    float width;
    bool drawn;
    float nearHalfPixels;  // the half width expected at the first end, in pixels (0: do not check)
};

TEST(LineRibbon, IsCutAtTheNearPlaneAndBoundedOnScreen) {
    const RibbonView v = view();
    const Case cases[] = {
        {"across the view", Vec3(-5, 0, 60), Vec3(5, 0, 60), 1.0f, true, 0.5f / (v.unitsPerPixel * 60.0f)},
        {"from behind the eye to far ahead", Vec3(1, -0.5f, -20), Vec3(1, -0.5f, 200), 2.0f, true, 12.0f},
        {"wholly behind the eye", Vec3(-3, 0, -5), Vec3(3, 0, -1), 2.0f, false, 0.0f},
        {"inside the near plane", Vec3(-1, 0, 0.2f), Vec3(1, 0, 0.4f), 2.0f, false, 0.0f},
        {"wide, just past the eye", Vec3(0.5f, -0.2f, 0.6f), Vec3(0.5f, -0.2f, 30), 2.0f, true, 12.0f},
        {"thin and far", Vec3(-10, 0, 2000), Vec3(10, 0, 2000), 0.01f, true, 0.75f},
        {"seen end on", Vec3(0, 0, 60), Vec3(0, 0, 90), 1.0f, true, 0.5f / (v.unitsPerPixel * 60.0f)},
        {"wide, near and across", Vec3(-5, 0, 20), Vec3(5, 0, 20), 1.0f, true, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<Vec3, 4> q;
        ASSERT_EQ(lineRibbon(v, c.a, c.b, c.width, q), c.drawn);
        if (!c.drawn) continue;
        for (const Vec3& p : q) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_GE(glm::dot(p - v.eye, v.forward), v.nearPlane) << "every corner in front of the near plane";
        }
        // The first end's width across, in pixels at its depth, and the ribbon facing the eye:
        // its sides lie across the line of sight.
        const Vec3 mid = (q[0] + q[1]) * 0.5f;
        const float depth = glm::dot(mid - v.eye, v.forward);
        const float halfPixels = glm::length(q[1] - q[0]) * 0.5f / (v.unitsPerPixel * depth);
        EXPECT_NEAR(halfPixels, c.nearHalfPixels, 0.01f * c.nearHalfPixels + 1e-3f);
        EXPECT_LT(std::abs(glm::dot(glm::normalize(q[1] - q[0]), glm::normalize(mid - v.eye))), 0.01f);
        EXPECT_GT(glm::length(q[2] - q[3]), 0.0f);
    }
}

}  // namespace
}  // namespace sky::render
