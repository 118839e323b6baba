#pragma once
// Press and release handlers of the four on-screen steering buttons.
#include "engine/component.h"

namespace sky {

class buttonscontroller : public Component {
public:
    void UP_pointerDown();
    void UP_pointerUp();
    void Down_pointerDown();
    void Down_pointerUp();
    void Right_pointerDown();
    void Right_pointerUp();
    void Left_pointerDown();
    void Left_pointerUp();
};

}  // namespace sky
