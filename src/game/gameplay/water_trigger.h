#pragma once
// A water zone: entering it slows the game to half speed and offers the water button, whose
// press starts the water effects and restores normal speed.
#include <vector>

#include "engine/component.h"

namespace sky {

class WaterTrigger : public Component {
public:
    Ref<GameObject> waterButton;
    std::vector<Ref<GameObject>> waterParticals;

    void WaterOn();

protected:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
