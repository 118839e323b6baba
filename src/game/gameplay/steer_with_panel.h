#pragma once
// The in-level "Steer with" panel (the control panel): while it is open, the button of the
// scheme in use carries its mark, and Close shuts it without a choice, the game running on
// as it was.
#include "engine/component.h"

namespace sky {

class SteerWithPanel : public Component {
public:
    Ref<GameObject> buttonsMark;  // shown while button steering is on
    Ref<GameObject> tiltMark;     // shown while tilt steering is on

    // Closes the panel and lets the game run again, the scheme unchanged.
    void Close();

protected:
    void onEnable() override;
};

}  // namespace sky
