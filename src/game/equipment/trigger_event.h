#pragma once
// A scene event fired by a volume: the first time an object with `tag` enters, its
// bindings are called (for example the level director's timed completion).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/ui_system.h"

namespace sky {

class TriggerEvent : public Component {
public:
    std::string tag = "Player";
    bool once = true;
    std::vector<UiBinding> onEnter;
    int fired() const { return fired_; }

protected:
    void onTriggerEnter(Collider& other) override;

private:
    int fired_ = 0;
};

}  // namespace sky
