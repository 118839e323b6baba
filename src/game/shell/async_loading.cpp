/*
 * Runs a scene change as a routine that moves the bar one step per frame while the load proceeds
 * behind it. Both buttons start the same routine and differ only in the target scene.
 */
#include "game/shell/async_loading.h"

#include <cmath>

#include "engine/decimal.h"
#include "engine/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace sky {

void ZebAsync_Loading::onStart() { instance = this; }

void ZebAsync_Loading::loadButton() { startRoutine(LoadingRoutine("AircraftPropeller4Axis")); }

void ZebAsync_Loading::loadButtonForMainMenu() { startRoutine(LoadingRoutine("MainAeroPlane")); }

// The target is taken by value, so the routine owns the string across its waits.
Routine ZebAsync_Loading::LoadingRoutine(std::string target) {
    co_await NextFrame{};
    std::shared_ptr<AsyncOperation> op = world().scenes().loadSceneAsync(target);
    op->allowSceneActivation = false;
    world().log().info("Pro :" + plainDecimal(op->progress));
    for (;;) {
        if (op->isDone) co_return;
        Image* bar = loadingSlider.get();
        const float dt = world().time().deltaTime;
        float fill = bar ? bar->fillAmount() : 0.0f;
        if (bar) {
            // Two steps of 0.1 a second: an empty bar takes about five seconds, however quickly
            // the scene loads.
            bar->setFillAmount(fill + 0.1f * dt + 0.1f * dt);
            fill = bar->fillAmount();
        }
        if (Text* text = loadingText.get())
            text->setText("<size=150>" + std::to_string(std::lround(fill * 100.0f)) + "%</size>");
        // The fill compared here is the value read back from the bar, not the sum computed above.
        if (op->progress >= 0.9f && fill == 1.0f) op->allowSceneActivation = true;
        co_await NextFrame{};
    }
}

}  // namespace sky
