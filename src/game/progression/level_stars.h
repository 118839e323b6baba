#pragma once
// The level lists show each level's best result: under a won level's label, its most stars
// (kept under `saved::BestStars`). Mode 1 keeps results by level; modes 2 to 4 by layout,
// so a button of theirs shows its layout's best once that level has been won. It reads the
// lists of the `ZebLevelSelectionManager` on its object; each button has a child "Stars"
// with the stars "Star1" to "Star3".
#include "engine/component.h"

namespace sky {

class LevelStars : public Component {
public:
    void refresh();

protected:
    void onStart() override { refresh(); }
};

}  // namespace sky
