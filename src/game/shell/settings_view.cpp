/*
 * Repaints the settings panel from the saved settings, whichever code changed them. Each update
 * packs the three settings into a small bit state and stops there if it equals the one last
 * painted, so widgets are touched only on a change or after the panel is enabled again.
 */
#include "game/shell/settings_view.h"

#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/shell/sound_setting.h"
#include "game/shell/tilt_settings.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

const Vec4 kChosen(1.0f, 0.76f, 0.18f, 1.0f);
const Vec4 kOther(0.22f, 0.3f, 0.44f, 0.9f);

// Searches direct children only and gives the first match. A null parent gives null, so lookups
// can be nested, as for Switch and then Knob.
GameObject* childNamed(GameObject* parent, const char* name) {
    if (!parent) return nullptr;
    for (Transform* t : parent->transform().children())
        if (t->gameObject().name() == name) return &t->gameObject();
    return nullptr;
}

void showChoice(GameObject* button, bool chosen) {
    if (!button) return;
    if (Image* face = button->getComponent<Image>()) face->color = chosen ? kChosen : kOther;
    if (GameObject* mark = childNamed(button, "Mark")) mark->setActive(chosen);
    // Dark lettering on the lit face, light on the dim one.
    if (GameObject* label = childNamed(button, "Label"))
        if (Text* t = label->getComponent<Text>()) t->color = chosen ? Vec4(0.05f, 0.08f, 0.15f, 1.0f) : Vec4(1.0f, 1.0f, 1.0f, 0.85f);
}

}  // namespace

void SettingsView::onUpdate() {
    KeyValueStore& store = world().store();
    const bool soundOn = sound::isOn(world());
    const bool buttons = saved::ButtonControls.get(store);
    const bool inverted = tilt::invertPitch(store);
    // Sound on, tilt steering and inverted pitch give 1 + 0 + 4 = 5. The state stays within 0 to
    // 7, so the -1 set by onEnable forces a repaint.
    const int32_t state = (soundOn ? 1 : 0) | (buttons ? 2 : 0) | (inverted ? 4 : 0);
    if (state == shown_) return;
    shown_ = state;
    showChoice(SoundOn.get(), soundOn);
    showChoice(SoundOff.get(), !soundOn);
    showChoice(Buttons.get(), buttons);
    showChoice(Tilt.get(), !buttons);
    if (GameObject* invert = InvertPitch.get()) {
        if (GameObject* knob = childNamed(childNamed(invert, "Switch"), "Knob")) {
            if (UiRect* r = knob->getComponent<UiRect>()) {
                // Left is off, right is on.
                r->anchorMin.x = r->anchorMax.x = inverted ? 1.0f : 0.0f;
                // The pivot moves with the anchors, so the knob is placed by its right edge at the
                // right end and by its left edge at the left end.
                r->pivot.x = inverted ? 1.0f : 0.0f;
            }
            if (Image* i = knob->getComponent<Image>()) i->color = inverted ? kChosen : Vec4(0.85f, 0.87f, 0.9f, 1.0f);
        }
        if (GameObject* track = childNamed(invert, "Switch")) {
            if (Image* i = track->getComponent<Image>()) i->color = inverted ? Vec4(0.1f, 0.55f, 0.3f, 1.0f) : Vec4(0.1f, 0.12f, 0.18f, 0.9f);
        }
    }
}

}  // namespace sky
