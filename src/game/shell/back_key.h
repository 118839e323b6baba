#pragma once
// The back key of a screen (Escape on a desktop, the back key of an Android phone): it
// presses the screen's `button` as a tap would — the pause button in a level, the exit
// button in the menu. With `pauseOnFocusLoss` a loss of focus presses it too (a level
// pauses when the player switches away), except when the focus went to a full-screen ad the
// game itself showed. Nothing happens while the button is hidden or not interactable, or
// while one of the `blockers` is shown (a result panel, the pause panel itself, loading).
#include <vector>

#include "engine/component.h"

namespace sky {

class Button;

class BackKey : public Component {
public:
    static constexpr const char* kKey = "escape";

    Ref<Button> button;
    std::vector<Ref<GameObject>> blockers;
    bool pauseOnFocusLoss = false;

    // Presses `button` if the screen allows it now.
    void Back();

protected:
    void onUpdate() override;
    void onFocus(bool focused) override;
};

}  // namespace sky
