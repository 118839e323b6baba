#pragma once
// Shows and hides its own object: how the menu's panels close and go back, bound to buttons.
#include "engine/component.h"

namespace sky {

class PanelToggle : public Component {
public:
    void Show() { gameObject().setActive(true); }
    void Hide() { gameObject().setActive(false); }
    void Toggle() { gameObject().setActive(!gameObject().activeSelf()); }
};

}  // namespace sky
