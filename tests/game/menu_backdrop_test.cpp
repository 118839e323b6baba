// The menu's backdrop: the player's plane loops over the valley under the menu's sky, and
// the drifting camera keeps it on screen where no button of the main menu covers it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Where a world point shows on a screen of `size` (pixels, origin bottom left), or a point
// off screen when it lies behind the camera.
Vec2 project(const GameObject& camera, Vec3 point, Vec2 size) {
    const Camera* cam = camera.getComponent<Camera>();
    const Vec3 local = glm::inverse(camera.transform().rotation()) * (point - camera.transform().position());
    if (local.z <= 0.0f) return Vec2(-1e6f);
    const float t = std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
    const float x = local.x / (local.z * t * size.x / size.y), y = local.y / (local.z * t);
    return Vec2((0.5f + 0.5f * x) * size.x, (0.5f + 0.5f * y) * size.y);
}

bool inside(const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x <= r.max().x && p.y >= r.min.y && p.y <= r.max().y; }

TEST(MenuBackdrop, ThePlaneLoopsOverTheValleyInViewAndClearOfTheButtons) {
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2340, 1080)}) {
        SCOPED_TRACE(screen.x);
        test::TestWorld w;
        w->ui().setScreenSize(screen);
        ASSERT_TRUE(w->scenes().loadScene("MainAeroPlane"));
        w->frame(1.0f / 60);
        GameObject* plane = w->find("MenuPlane");
        GameObject* camera = w->find("MenuCamera");
        ASSERT_TRUE(plane && camera);
        EXPECT_TRUE(plane->activeInHierarchy());
        EXPECT_FALSE(w->renderSettings().skybox.empty()) << "the menu has a sky of its own";
        ASSERT_NE(w->find("Valley/Terrain"), nullptr);
        std::vector<Button*> buttons;
        w->find("Canvas/MainMenu")->getComponentsInChildren(buttons);
        ASSERT_FALSE(buttons.empty());

        Vec3 first = plane->transform().position();
        float travelled = 0.0f;
        for (int k = 0; k < 80; ++k) {
            w.run(0.5);
            const Vec3 at = plane->transform().position();
            travelled = std::max(travelled, glm::length(at - first));
            SCOPED_TRACE(k);
            EXPECT_NEAR(glm::length(camera->transform().position() - at), 55.0f, 0.5f);
            EXPECT_GT(at.y, 100.0f) << "the loop stays well over the ground";
            const Vec2 p = project(*camera, at, screen);
            EXPECT_TRUE(inside(Rect{Vec2(0), screen}, p)) << p.x << "," << p.y;
            for (Button* b : buttons) EXPECT_FALSE(inside(uiScreenRectOf(b->gameObject()), p)) << b->gameObject().name();
        }
        EXPECT_GT(travelled, 150.0f) << "the plane flies a loop, it does not hang in the sky";
        const float spin = plane->getComponent<MeshRenderer>()->spinAngle;
        w->frame(1.0f / 60);
        EXPECT_NE(plane->getComponent<MeshRenderer>()->spinAngle, spin) << "the propeller turns";
    }
}

}  // namespace
}  // namespace sky
