#pragma once
// Shows or hides its own object: the pause panel's open and close buttons call it.
#include "engine/component.h"

namespace sky {

class PanelSwitch : public Component {
public:
    void Open() { gameObject().setActive(true); }
    void Close() { gameObject().setActive(false); }
};

}  // namespace sky
