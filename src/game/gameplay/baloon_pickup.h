#pragma once
// A balloon to collect: each one the plane touches adds to the saved "Baloon" count, which
// outlives scenes and restarts until a level completes.
#include "engine/component.h"

namespace sky {

class BaloonPickup : public Component {
public:
    int i = 0;  // the saved count when the balloon started

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
