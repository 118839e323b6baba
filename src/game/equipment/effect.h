#pragma once
// An explosion or celebration: once live, it switches its own object off after `lifetime`
// seconds of game time; live again, it counts from the start. A lifetime of 0 keeps it
// until something else hides it.
#include "engine/component.h"

namespace sky {

class Effect : public Component {
public:
    float lifetime = 0.0f;

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    double shownAt_ = 0.0;
};

}  // namespace sky
