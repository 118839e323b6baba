#pragma once
// On the plane: flying into a zone tagged "wrongway" shows the wrong-way warning for ten
// seconds. It carries no penalty.
#include "engine/component.h"

namespace sky {

class WrongSideDetected : public Component {
public:
    Ref<GameObject> WrongwayText;

    void waitforclose();

protected:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
