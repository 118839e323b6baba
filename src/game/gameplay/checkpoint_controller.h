#pragma once
// A gate the plane flies through: counts once into the level director's checkpoint counter
// and plays the checkpoint sound for a second.
#include "engine/component.h"

namespace sky {

class CheckPointController : public Component {
public:
    Ref<GameObject> SoundControll;
    bool ismarked = false;

    void wait();

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
