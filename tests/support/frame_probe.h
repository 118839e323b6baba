#pragma once
// Reports the world's frames to a test: focus changes and per-frame steps.
#include <functional>

#include "engine/component.h"

namespace sky::test {

class FrameProbe : public Component {
public:
    std::function<void(bool)> focus;
    std::function<void()> update;

protected:
    void onFocus(bool focused) override {
        if (focus) focus(focused);
    }
    void onUpdate() override {
        if (update) update();
    }
};

}  // namespace sky::test
