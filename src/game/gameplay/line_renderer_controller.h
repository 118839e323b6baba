#pragma once
// The guide line: a two-point line from the plane to the running level's finish point.
#include "engine/component.h"

namespace sky {

class LineRenderer;

class LineRendererController : public Component {
public:
    Ref<GameObject> player;  // start of the line
    Ref<GameObject> target;  // end of the line; the level's finish point, set at start
    Ref<LineRenderer> lineRenderer;

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace sky
