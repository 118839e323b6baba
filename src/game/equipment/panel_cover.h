#pragma once
// One panel at a time: while its object is open, the controls and panels it `covers` are
// hidden (a result panel takes the pause and settings buttons away; the pause panel the
// settings button; both the flight's controls). One that something shows again while the
// panel is open (the director shows the steering buttons every frame) is hidden again
// before the frame is drawn. When the panel closes, what it hid comes back; what was
// already hidden stays so.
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
    void onLateUpdate() override;
    void hide();
    std::vector<Ref<GameObject>> hidden_;
};

}  // namespace sky
