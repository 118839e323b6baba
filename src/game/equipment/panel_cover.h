#pragma once
// One panel at a time: while its object is open, the controls and panels it `covers` are
// hidden (a result panel takes the pause and settings buttons away; the pause panel the
// settings button). When it closes, what it hid comes back; what was already hidden stays so.
#include <vector>

#include "engine/component.h"

namespace sky {

class PanelCover : public Component {
public:
    std::vector<Ref<GameObject>> covers;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    std::vector<Ref<GameObject>> hidden_;
};

}  // namespace sky
