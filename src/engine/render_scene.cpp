/*
 * Keeps a world's draw lists in step with its components: mesh renderers, lines and cameras join
 * when enabled and leave when disabled, while particle systems only leave here.
 */
#include "engine/render_scene.h"

#include <atomic>

#include "engine/camera.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/world.h"

namespace sky {

uint64_t RenderScene::nextVersion() {
    static std::atomic<uint64_t> counter{0};
    // Starts at 1, and is atomic so that scenes changed on different threads still get different
    // numbers.
    return ++counter;
}

void MeshRenderer::onEnable() { world().renderScene().add(*this); }
void MeshRenderer::onDisable() { world().renderScene().remove(*this); }
void LineRenderer::onEnable() { world().renderScene().add(*this); }
void LineRenderer::onDisable() { world().renderScene().remove(*this); }
void Camera::onEnable() { world().renderScene().add(*this); }
void Camera::onDisable() { world().renderScene().remove(*this); }
void ParticleSystem::onDisable() { world().renderScene().remove(*this); }

}  // namespace sky
