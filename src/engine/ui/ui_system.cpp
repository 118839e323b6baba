/*
 * Routes touches, the mouse and presses by name to buttons, sliders and platform overlays. update
 * follows each pointer by id: claim takes a slot, pointerDown decides once what the pointer holds,
 * pointerMoved drags a slider, and pointerUp acts on what is held before the slot is freed.
 * updateOverlays follows the same slots but leaves held controls waiting for the next update.
 * Points are resolved by hitTest, which walks the canvases from the top down, and controlAt, which
 * climbs from the object hit to its control.
 */
#include "engine/ui/ui_system.h"

#include "engine/world.h"

namespace sky {
namespace {

// Buttons and sliders catch touches by being enabled, even when not interactable, so a greyed-out
// control still shields what lies under it. Images and texts do so only when their flag is set.
bool isRaycastTarget(const GameObject& o) {
    for (const auto& owned : o.components()) {
        const Component* c = owned.get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* image = dynamic_cast<const Image*>(c)) {
            if (image->raycastTarget) return true;
        } else if (auto* text = dynamic_cast<const Text*>(c)) {
            if (text->raycastTarget) return true;
        } else if (dynamic_cast<const Button*>(c) || dynamic_cast<const Slider*>(c)) {
            return true;
        }
    }
    return false;
}

// Children are searched last to first and before their parent: what is drawn last is on top.
GameObject* pick(GameObject& o, const Rect& parent, Vec2 screen, float scale) {
    if (!o.activeInHierarchy()) return nullptr;
    Rect r = parent;
    if (const Canvas* canvas = o.getComponent<Canvas>()) {
        r = canvas->rect();
        scale = canvas->scaleFactor();
    } else if (const UiRect* own = o.getComponent<UiRect>()) {
        r = own->layout(parent);
    }
    const auto& kids = o.transform().children();
    // Children are tried even when the point is outside this rectangle, so a child that sticks out
    // of its parent can still be hit.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (GameObject* hit = pick((*it)->gameObject(), r, screen, scale)) return hit;
    // The point is in pixels and r in canvas units: at scale 1.5, pixel 300 is tested as 200.
    return isRaycastTarget(o) && r.contains(screen / scale) ? &o : nullptr;
}

// pick reaches nested canvases through the outer tree; starting from them as well would let their
// own sort order count.
bool insideAnotherCanvas(const Canvas& canvas) {
    const Transform* parent = canvas.gameObject().transform().parent();
    return parent && canvasOf(parent->gameObject());
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) { canvases_.reserve(16); }

void UiSystem::setScreenSize(Vec2 pixels) {
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(pixels.x > 0.0f && pixels.y > 0.0f)) {
        world_.log().error("screen size must be positive, got " + std::to_string(pixels.x) + " x " +
                           std::to_string(pixels.y));
        return;
    }
    screenSize_ = pixels;
}

// The list holds plain pointers and owns nothing, so a canvas has to be removed before it is
// destroyed. Adding one twice keeps its first place.
void UiSystem::addCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end())
        canvases_.push_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

void UiSystem::sortCanvases() {
    // Sort orders may change at any time; a stable insertion sort keeps equals in the order
    // they went live and needs no memory.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j - 1]->sortOrder > canvases_[j]->sortOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
}

GameObject* UiSystem::hitTest(Vec2 screen) {
    sortCanvases();
    // Walking backwards tries the highest sort order first and, among equals, the canvas added
    // last.
    for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
        Canvas& c = **it;
        if (!c.isActiveAndEnabled() || insideAnotherCanvas(c)) continue;
        if (GameObject* hit = pick(c.gameObject(), c.rect(), screen, c.scaleFactor())) return hit;
    }
    return nullptr;
}

UiSystem::Control UiSystem::controlAt(Vec2 screen) {
    // The target itself or the nearest control above it takes the touch (a button's label).
    for (GameObject* o = hitTest(screen); o;) {
        // A disabled control is passed over and the climb goes on, but one that is merely not
        // interactable is returned; the callers then do nothing instead of looking further.
        if (auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) return {b, nullptr};
        if (auto* s = o->getComponent<Slider>(); s && s->isActiveAndEnabled()) return {nullptr, s};
        Transform* parent = o->transform().parent();
        // The climb ends at the nearest canvas, so a touch inside a nested canvas does not reach a
        // control outside it.
        if (o->getComponent<Canvas>() || !parent) break;
        o = &parent->gameObject();
    }
    return {};
}

// ---- pointers ---------------------------------------------------------------------------

UiSystem::Pointer* UiSystem::find(int id) {
    for (Pointer& p : pointers_)
        if (p.used && p.id == id) return &p;
    return nullptr;
}

UiSystem::Pointer* UiSystem::claim(int id, Vec2 position) {
    for (Pointer& p : pointers_)
        if (!p.used) {
            p = Pointer{};
            p.id = id;
            p.used = true;
            p.position = position;
            return &p;
        }
    return nullptr;  // more fingers than a hand has: the extra ones are ignored
}

void UiSystem::follow(int id, Vec2 position, bool lifting, bool canceled) {
    Pointer* p = find(id);
    if (!p) {
        // An unknown id is a new press, even if the touch is already ending. It then gets its
        // pointerDown here and its pointerUp at the end of the same update, so a tap shorter than
        // a frame still counts.
        p = claim(id, position);
        if (!p) return;
        pointerDown(*p);
    } else {
        p->position = position;
        // A lifting pointer still updates its position, which pointerUp tests, but no longer drags
        // the slider.
        if (!lifting) pointerMoved(*p);
    }
    p->seen = !lifting;
    p->canceled = canceled;
}

void UiSystem::update() {
    // Further calls within the same frame do nothing.
    if (lastUpdateFrame_ == world_.time().frameCount) return;
    lastUpdateFrame_ = world_.time().frameCount;
    for (Pointer& p : pointers_) p.seen = false;
    const Input& in = world_.input();
    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.getTouch(i);
        const bool canceled = t.phase == TouchPhase::Canceled;
        follow(t.fingerId, t.position, canceled || t.phase == TouchPhase::Ended, canceled);
    }
    // The mouse has no ending phase here. Once its button is up, follow is not called, seen stays
    // false, and the loop below lifts it.
    if (in.getMouseButton(0)) follow(kMouseId, in.mousePosition(), false, false);
    // Pointers no longer down lift where they were last seen.
    for (Pointer& p : pointers_)
        if (p.used && !p.seen) {
            pointerUp(p);
            p = Pointer{};
        }
}

// Follows presses on overlays while the controls stay untouched. A pointer that holds a button or
// slider keeps its slot and fires nothing; if it lifts meanwhile it is marked canceled, so the
// next update, finding it gone, releases the button without a click.
void UiSystem::updateOverlays() {
    const Input& in = world_.input();
    auto holdsControl = [](const Pointer& p) { return p.overlay < 0 && (p.button.get() || p.slider.get()); };
    // Indexed like pointers_, so it needs at least as many entries as that array.
    std::array<bool, 11> stillDown{};
    for (Pointer& p : pointers_) p.seen = p.used && holdsControl(p);
    auto followOverlay = [&](int id, Vec2 position, bool lifting, bool canceled) {
        Pointer* p = find(id);
        if (p && holdsControl(*p)) {
            stillDown[static_cast<size_t>(p - pointers_.data())] = !lifting;
            return;
        }
        if (!p) {
            // A press that misses the overlay keeps its slot as well. If the finger is still down
            // when update takes over, its id is known and it does not count as a new press.
            p = claim(id, position);
            if (!p) return;
            int button = -1;  // a full-screen overlay covers everything; nothing else is pressed
            if (const ScreenOverlay* o = world_.app().overlays().hit(position, screenSize_, button)) {
                p->overlay = o->id;
                p->overlayButton = button;
            }
        }
        p->position = position;
        p->seen = !lifting;
        p->canceled = canceled;
    };
    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.getTouch(i);
        const bool canceled = t.phase == TouchPhase::Canceled;
        followOverlay(t.fingerId, t.position, canceled || t.phase == TouchPhase::Ended, canceled);
    }
    if (in.getMouseButton(0)) followOverlay(kMouseId, in.mousePosition(), false, false);
    for (size_t i = 0; i < pointers_.size(); ++i) {
        Pointer& p = pointers_[i];
        if (!p.used) continue;
        if (holdsControl(p)) {
            if (!stillDown[i]) p.canceled = true;  // lifted on the ad: no click when the game runs again
        } else if (!p.seen) {
            pointerUp(p);
            p = Pointer{};
        }
    }
}

void UiSystem::pointerDown(Pointer& p) {
    // What the platform shows over the game (an ad, a form) takes the points it covers.
    int button = -1;
    if (const ScreenOverlay* o = world_.app().overlays().hit(p.position, screenSize_, button)) {
        // The pointer belongs to the overlay until it lifts, wherever it moves, so the controls
        // get nothing from it.
        p.overlay = o->id;
        p.overlayButton = button;
        return;
    }
    Control c = controlAt(p.position);
    if (c.button && c.button->interactable) {
        // A second finger on a held button changes nothing; the first one lets go.
        if (c.button->pressed()) return;
        c.button->pointerDown();
        p.button = c.button;
    } else if (c.slider && c.slider->interactable) {
        p.slider = c.slider;
        c.slider->dragTo(p.position);
    }
}

void UiSystem::pointerMoved(Pointer& p) {
    Slider* s = p.slider.get();
    // A slider that is disabled during a drag stops following but stays held, so the drag resumes
    // if it is enabled again before the finger lifts.
    if (s && s->isActiveAndEnabled() && s->interactable) s->dragTo(p.position);
}

void UiSystem::pointerUp(Pointer& p) {
    if (p.overlay >= 0) {
        int button = -1;
        const ScreenOverlay* o = world_.app().overlays().hit(p.position, screenSize_, button);
        // The overlay is tested afresh: the lift must land on the same button of the same overlay
        // as the press, so one that closed or was replaced meanwhile gets no press.
        if (!p.canceled && o && o->id == p.overlay && button == p.overlayButton && button >= 0)
            world_.app().overlays().press(p.overlay, button);
        return;
    }
    // A held button lets go in either case; only the click depends on where the pointer lifts. If
    // the button was disabled while held, it has already let go and this call does nothing.
    if (Button* b = p.button.get()) b->pointerUp(!p.canceled && controlAt(p.position).button == b);
}

// ---- by name and by point ---------------------------------------------------------------

Button* UiSystem::findButton(const std::string& pathOrName, const char* verb) {
    GameObject* o = world_.find(pathOrName);
    Button* b = o ? o->getComponent<Button>() : nullptr;
    if (!b || !b->isActiveAndEnabled()) {
        world_.log().error(std::string(verb) + ": no live on-screen control '" + pathOrName + "'");
        return nullptr;
    }
    return b;
}

// True means that the button was found, not that it reacted: one that is already held or not
// interactable fires nothing. Overlays and covering controls are not consulted.
bool UiSystem::press(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "press");
    if (b) b->pointerDown();
    return b != nullptr;
}

bool UiSystem::release(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "release");
    // The pointer counts as over the button by default, so releasing by name after a press also
    // clicks.
    if (b) b->pointerUp();
    return b != nullptr;
}

bool UiSystem::click(const std::string& pathOrName) {
    Button* b = findButton(pathOrName, "click");
    if (b) b->click();
    return b != nullptr;
}

// Presses and releases at one point without taking a pointer slot, asking the overlays before the
// controls as pointerDown does. It returns false when nothing is there or when the control found
// is not interactable.
bool UiSystem::tap(Vec2 screen) {
    int button = -1;
    if (const ScreenOverlay* o = world_.app().overlays().hit(screen, screenSize_, button)) {
        world_.app().overlays().press(o->id, button);
        return true;
    }
    Control c = controlAt(screen);
    if (c.button && c.button->interactable) {
        c.button->click();
        return true;
    }
    if (c.slider && c.slider->interactable) {
        c.slider->dragTo(screen);
        return true;
    }
    return false;
}

}  // namespace sky
