/*
 * Keeps a line stretched between the plane and the level's finish point: onStart asks the director
 * for the end point, and onUpdate moves both ends.
 */
#include "game/gameplay/line_renderer_controller.h"

#include <string>

#include "engine/line_renderer.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"

namespace sky {

void LineRendererController::onStart() {
    DidaHandler* director = DidaHandler::instance.get();
    if (!director) {
        world().log().error("LineRendererController on '" + gameObject().path() +
                            "': no level director to find the finish point");
        return;
    }
    // Mode 2's records whatever the mode: scenes use the line only where they fit.
    const Mode2Levels* entry = director->modeEntry(director->mode2levels);
    if (!entry) {
        world().log().error("LineRendererController on '" + gameObject().path() + "': level " +
                            std::to_string(director->currentLevel) + " has no mode 2 record");
        return;
    }
    // Assigned even when empty, which replaces any target set in the scene and leaves onUpdate
    // with nothing to draw to.
    target = entry->FinishPoint;
    if (!target)
        world().log().error("LineRendererController on '" + gameObject().path() + "': level " +
                            std::to_string(director->currentLevel) + " has no finish point");
}

void LineRendererController::onUpdate() {
    LineRenderer* line = lineRenderer.get();
    GameObject* from = player.get();
    GameObject* to = target.get();
    // If a reference is missing, neither end moves and the line keeps its last positions.
    if (!line || !from || !to) return;
    line->setPosition(0, from->transform().position());
    line->setPosition(1, to->transform().position());
}

}  // namespace sky
