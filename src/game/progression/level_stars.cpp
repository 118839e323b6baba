/*
 * Paints the star row of each level button from the saved best results, finding for each button
 * the result slot it stands for. It needs a ZebLevelSelectionManager on the same object and does
 * nothing without one.
 */
#include "game/progression/level_stars.h"

#include <string>

#include "engine/ui/image.h"
#include "engine/world.h"
#include "game/progression/level_selection.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

// Looks at direct children only and returns the first match.
GameObject* childNamed(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (Transform* t : parent->transform().children())
        if (t->gameObject().name() == name) return &t->gameObject();
    return nullptr;
}

}  // namespace

void LevelStars::refresh() {
    ZebLevelSelectionManager* lists = getComponent<ZebLevelSelectionManager>();
    if (!lists) return;
    KeyValueStore& store = world().store();
    const std::vector<Ref<GameObject>>* modes[] = {&lists->Levels, &lists->Mode2_Levels, &lists->Mode3_Levels,
                                                   &lists->Mode4_Levels};
    // Layouts per mode, used as the divisor below: button 8 of mode 1 reads slot 8 % 6 = 2. The 0
    // is never divided by, since mode 0 goes by level.
    constexpr int kLayouts[] = {0, 6, 5, 5};
    for (int mode = 0; mode < 4; ++mode) {
        const int won = saved::ModeUnlock.get(store, mode);  // levels below it have been won
        for (size_t i = 0; i < modes[mode]->size(); ++i) {
            GameObject* stars = childNamed((*modes[mode])[i].get(), "Stars");
            if (!stars) continue;
            const int level = static_cast<int>(i);
            int best = 0;
            if (mode == 0) best = saved::BestStars.get(store, saved::resultSlot(0, level));
            else if (level < won) best = saved::BestStars.get(store, saved::resultSlot(mode, level % kLayouts[mode]));
            stars->setActive(best > 0);
            // A best of 2 colours Star1 and Star2 gold and leaves Star3 dark.
            for (int k = 1; k <= 3; ++k)
                if (GameObject* s = childNamed(stars, "Star" + std::to_string(k)))
                    if (Image* image = s->getComponent<Image>())
                        image->color = k <= best ? Vec4(1.0f, 0.82f, 0.2f, 1.0f) : Vec4(0.1f, 0.1f, 0.14f, 0.55f);
        }
    }
}

}  // namespace sky
