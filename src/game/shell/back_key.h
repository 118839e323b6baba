#pragma once
// The back key of a screen (Escape on a desktop, the back key of an Android phone): it
// presses, as a tap would, the first of the screen's `buttons` that is live and
// interactable — so it steps back from whatever is open: a settings panel closes, a level
// list goes back to the menu, the menu opens its exit panel, a level pauses. With `pauseOnFocusLoss` a loss of focus presses it too (a level
// pauses when the player switches away), except when the focus went to a full-screen ad the
// game itself showed. Nothing happens while none of the buttons can be pressed, or while one
// of the `blockers` is shown (a result panel, the pause panel itself, loading).
#include <vector>

#include "engine/component.h"

namespace sky {

class Button;

class BackKey : public Component {
public:
    static constexpr const char* kKey = "escape";

    std::vector<Ref<Button>> buttons;  // in order: the first one that can be pressed is
    std::vector<Ref<GameObject>> blockers;
    bool pauseOnFocusLoss = false;

    // Presses the first button that can be pressed, if the screen allows it now.
    void Back();

protected:
    void onUpdate() override;
    void onFocus(bool focused) override;
};

}  // namespace sky
