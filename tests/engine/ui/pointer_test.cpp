// Touches and the mouse on buttons and sliders: which control a pointer reaches, which
// events it fires, how a drag moves a slider, and that a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/ui_system.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Notes the events bound to it.
class Recorder : public Component {
public:
    std::vector<std::string> events;
    std::vector<float> values;
    void note(std::string event) { events.push_back(std::move(event)); }
    void value(float v) { values.push_back(v); }
};

// A small world with one canvas, and a recorder that the controls' events are bound to. `recorder`
// and `canvas` point to objects of `w`, so they are valid only as long as it is.
struct Screen {
    test::TestWorld w;
    Recorder* recorder = nullptr;
    GameObject* canvas = nullptr;

    Screen() {
        // Runs for each Screen, so the global registry has to accept the same type name
        // repeatedly. The names given here must match the strings in the bindings below.
        TypeRegistry::global().add<Recorder>("UiTestRecorder").op("note", &Recorder::note).op("value", &Recorder::value);
        recorder = &w->createObject("Recorder").addComponent<Recorder>();
        canvas = &w->createObject("Canvas");
        canvas->addComponent<Canvas>();
    }
    // The last field is the argument that `Recorder::note` receives, so the recorded text says
    // which control fired and how.
    UiBinding note(const std::string& event) {
        return {Ref<GameObject>(&recorder->gameObject()), "UiTestRecorder", "note", event};
    }
    // An object whose rectangle is `min` + `size` inside its parent's bottom-left corner.
    GameObject& box(const std::string& name, Vec2 min, Vec2 size, GameObject* parent = nullptr) {
        // Without a parent the object goes straight under the canvas. Later siblings lie on top,
        // so the order of these calls decides what covers what.
        GameObject& o = w->createObject(name, &(parent ? parent : canvas)->transform());
        auto& r = o.addComponent<UiRect>();
        // With both anchors and the pivot at the corner, `anchoredPosition` is the bottom-left
        // point and `sizeDelta` the full size. A box at {10, 10} of size {30, 30} in a parent at
        // {100, 100} covers 110 to 140 on each axis.
        r.anchorMin = r.anchorMax = r.pivot = Vec2(0.0f);
        r.anchoredPosition = min;
        r.sizeDelta = size;
        return o;
    }
    Button& button(const std::string& name, Vec2 min, Vec2 size, GameObject* parent = nullptr) {
        auto& b = box(name, min, size, parent).addComponent<Button>();
        b.onPointerDown.push_back(note(name + ".down"));
        b.onPointerUp.push_back(note(name + ".up"));
        b.onClick.push_back(note(name + ".click"));
        return b;
    }
    Slider& slider(Vec2 min, Vec2 size) {
        auto& s = box("Slider", min, size).addComponent<Slider>();
        s.minValue = 0.0f;
        s.maxValue = 10.0f;
        // Each change of value is passed on to `Recorder::value`, so `values` lists the changes in
        // order.
        s.onValueChanged.push_back({Ref<GameObject>(&recorder->gameObject()), "UiTestRecorder", "value", {}});
        return s;
    }
    // Joined by single spaces, so one string comparison checks the order and the number of events,
    // and "" means that none fired.
    std::string events() const {
        std::string s;
        for (const std::string& e : recorder->events) s += (s.empty() ? "" : " ") + e;
        return s;
    }
    void frame() { w->frame(1.0f / 60.0f); }
    // For a finger that is already down, a further call is a move; the tests drag by calling this
    // repeatedly with the same finger.
    void touch(int finger, Vec2 at) {
        w->input().beginTouch(finger, at);
        frame();
    }
    // Takes no position: the finger lifts where it last was, so a test moves it there first.
    void lift(int finger) {
        w->input().endTouch(finger);
        frame();
    }
};

TEST(UiPointer, ButtonsHearDownUpAndClickFromTheTopMostControl) {
    struct Case {
        const char* label;
        std::function<void(Screen&)> build;
        std::vector<Vec2> path;  // down at the first point, moves through the rest, then lifts
        std::string events;
        bool mouse = false;
        // Changes the scene between the press and the release, and gets a frame of its own.
        std::function<void(Screen&)> whileHeld = nullptr;
    };
    // A covers 100 to 200 on both axes.
    auto justA = [](Screen& s) { s.button("A", {100, 100}, {100, 100}); };
    // B covers 150 to 250, so (175, 175) lies in both buttons and (120, 120) in A alone.
    auto aAndB = [](Screen& s) {
        s.button("A", {100, 100}, {100, 100});
        s.button("B", {150, 150}, {100, 100});
    };
    const std::vector<Case> cases = {
        {"press and release inside", justA, {{150, 150}}, "A.down A.up A.click"},
        {"edges count as inside", justA, {{100, 200}}, "A.down A.up A.click"},
        {"moved off before the release", justA, {{150, 150}, {400, 400}}, "A.down A.up"},
        {"moved off and back", justA, {{150, 150}, {400, 400}, {160, 160}}, "A.down A.up A.click"},
        {"pressed outside, released over it", justA, {{400, 400}, {150, 150}}, ""},
        {"the mouse", justA, {{150, 150}}, "A.down A.up A.click", true},
        {"the mouse moved off", justA, {{150, 150}, {10, 10}}, "A.down A.up", true},
        {"released over another button", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             // B covers 300 to 400 across, so the release at (350, 150) is over it. B still hears
             // nothing, because the press belongs to A, and A gets its up without a click.
             s.button("B", {300, 100}, {100, 100});
         }, {{150, 150}, {350, 150}}, "A.down A.up"},
        {"not interactable", [](Screen& s) { s.button("A", {100, 100}, {100, 100}).interactable = false; },
         {{150, 150}}, ""},
        {"the later sibling is on top", aAndB, {{175, 175}}, "B.down B.up B.click"},
        {"beside the top one the lower one is reached", aAndB, {{120, 120}}, "A.down A.up A.click"},
        {"a non-interactable button on top still covers", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             s.button("B", {150, 150}, {100, 100}).interactable = false;
         }, {{175, 175}}, ""},
        {"a child over its parent", [](Screen& s) {
             Button& a = s.button("A", {100, 100}, {100, 100});
             // Placed relative to A, so C covers 110 to 140 and the press at (120, 120) lies
             // within both.
             s.button("C", {10, 10}, {30, 30}, &a.gameObject());
         }, {{120, 120}}, "C.down C.up C.click"},
        {"under an inactive parent", [](Screen& s) {
             GameObject& group = s.w->createObject("Group", &s.canvas->transform());
             s.button("A", {100, 100}, {100, 100}, &group);
             group.setActive(false);
         }, {{150, 150}}, ""},
        {"a disabled button", [](Screen& s) { s.button("A", {100, 100}, {100, 100}).setEnabled(false); },
         {{150, 150}}, ""},
        {"a panel on top blocks it", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             // The panel has no events of its own; being hit first is enough to keep the press
             // from A.
             s.box("Panel", {0, 0}, {1280, 720}).addComponent<Image>();
         }, {{150, 150}}, ""},
        {"a panel that is no raycast target lets it through", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             s.box("Panel", {0, 0}, {1280, 720}).addComponent<Image>().raycastTarget = false;
         }, {{150, 150}}, "A.down A.up A.click"},
        {"a disabled panel lets it through", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             s.box("Panel", {0, 0}, {1280, 720}).addComponent<Image>().setEnabled(false);
         }, {{150, 150}}, "A.down A.up A.click"},
        {"a label on the button passes to the button", [](Screen& s) {
             Button& a = s.button("A", {100, 100}, {100, 100});
             // As a raycast target the label is hit before the button, and the press has to pass
             // from it to its parent.
             s.box("Label", {0, 0}, {100, 100}, &a.gameObject()).addComponent<Text>().raycastTarget = true;
         }, {{150, 150}}, "A.down A.up A.click"},
        {"a canvas of higher sort order is on top", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             GameObject& top = s.w->createObject("Top");
             // At this point the second canvas is above. Raising the first one to 2 afterwards
             // shows that the order in force at the press counts, not the one at creation.
             top.addComponent<Canvas>().sortOrder = 1;
             s.button("B", {100, 100}, {100, 100}, &top);
             s.canvas->getComponent<Canvas>()->sortOrder = 2;  // though enabled first
         }, {{150, 150}}, "A.down A.up A.click"},
        {"of equal canvases the later is on top", [](Screen& s) {
             s.button("A", {100, 100}, {100, 100});
             GameObject& other = s.w->createObject("Other");
             other.addComponent<Canvas>();
             s.button("B", {100, 100}, {100, 100}, &other);
         }, {{150, 150}}, "B.down B.up B.click"},
        {"an object outside every canvas", [](Screen& s) {
             GameObject& loose = s.w->createObject("Loose");
             s.button("A", {100, 100}, {100, 100}, &loose);
         }, {{150, 150}}, ""},
        {"deactivated while held lets go once, without a click", justA, {{150, 150}}, "A.down A.up", false,
         [](Screen& s) { s.w->find("Canvas/A")->setActive(false); }},
        {"made non-interactable while held", justA, {{150, 150}}, "A.down A.up", false,
         [](Screen& s) { s.w->find("Canvas/A")->getComponent<Button>()->interactable = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new world for each case, so no held pointer or recorded event carries over.
        Screen s;
        c.build(s);
        for (const Vec2& p : c.path) {
            if (c.mouse) {
                s.w->input().setMouse(p, true);
                s.frame();
            } else {
                s.touch(3, p);
            }
        }
        // The frame lets the change take effect while the pointer is still down. The real lift
        // that follows must then add no second up.
        if (c.whileHeld) {
            c.whileHeld(s);
            s.frame();
        }
        if (c.mouse) {
            s.w->input().setMouse(c.path.back(), false);
            s.frame();
        } else {
            s.lift(3);
        }
        // One more frame, so that an event that came late or twice would show in the comparison.
        s.frame();
        EXPECT_EQ(s.events(), c.events);
    }
}

TEST(UiPointer, EachFingerKeepsTheButtonItPressed) {
    Screen s;
    s.button("A", {100, 100}, {100, 100});
    s.button("B", {300, 100}, {100, 100});
    s.touch(0, {150, 150});
    s.touch(1, {350, 150});
    s.touch(2, {160, 160});  // a second finger on a held button adds nothing
    EXPECT_EQ(s.events(), "A.down B.down");
    // A clicks when its own finger lifts, though finger 2 still rests on it.
    s.lift(0);
    EXPECT_EQ(s.events(), "A.down B.down A.up A.click");
    // Finger 2 never took hold of A, so its lift adds no event; the next comparison goes straight
    // on to B's.
    s.lift(2);
    s.lift(1);
    EXPECT_EQ(s.events(), "A.down B.down A.up A.click B.up B.click");
    // A touch that begins and ends within one frame's platform events is a tap.
    bool sent = false;
    s.w->setPlatformEvents([&] {
        // The callback may run at each frame's start, and the flag keeps the tap to one.
        if (sent) return;
        sent = true;
        s.w->input().beginTouch(4, {150, 150});
        s.w->input().endTouch(4);
    });
    s.recorder->events.clear();
    s.frame();
    EXPECT_EQ(s.events(), "A.down A.up A.click");
}

TEST(UiPointer, TapPressAndReleaseByNameWorkWithoutFrames) {
    Screen s;
    s.button("A", {100, 100}, {100, 100});
    s.button("B", {150, 150}, {100, 100});
    // The events fire within the call, with no frame between. The result says whether a control
    // took the tap.
    EXPECT_TRUE(s.w->ui().tap({175, 175}));
    EXPECT_FALSE(s.w->ui().tap({600, 600}));
    EXPECT_EQ(s.events(), "B.down B.up B.click");
    s.recorder->events.clear();
    // Controls are found by path or by bare name, and a press and release given by different forms
    // of the name still make one click.
    EXPECT_TRUE(s.w->ui().press("Canvas/A"));
    EXPECT_TRUE(s.w->ui().release("A"));
    EXPECT_TRUE(s.w->ui().click("B"));
    EXPECT_FALSE(s.w->ui().press("Nowhere"));
    EXPECT_EQ(s.events(), "A.down A.up A.click B.down B.up B.click");
    EXPECT_EQ(s.w.log->count("press: no live on-screen control 'Nowhere'", LogLevel::Error), 1);
    s.w->find("A")->getComponent<Button>()->interactable = false;
    s.w->find("B")->setActive(false);
    // Each point lies in one button only: (120, 120) in A, which is not interactable, and (220,
    // 220) in B, which is inactive.
    EXPECT_FALSE(s.w->ui().tap({120, 120}));
    EXPECT_FALSE(s.w->ui().tap({220, 220}));
}

TEST(UiSlider, DraggingAFingerAcrossSetsTheValueWithinItsRange) {
    Screen s;
    Slider& slider = s.slider({100, 100}, {200, 20});
    // The slider runs from x = 100 to 300, so 150 is a quarter of the way: 0.25 x 10 = 2.5.
    s.touch(0, {150, 110});
    EXPECT_FLOAT_EQ(slider.value(), 2.5f);
    // y = 150 is above the slider's 100 to 120, but only x counts during a drag: 150 / 200 x 10 =
    // 7.5.
    s.touch(0, {250, 150});  // off the slider, still dragging it
    EXPECT_FLOAT_EQ(slider.value(), 7.5f);
    s.touch(0, {900, 110});
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);
    s.touch(0, {950, 110});  // no change, no event
    // Left of the slider, so the value stops at the minimum instead of going below it.
    s.touch(0, {-50, 110});
    EXPECT_FLOAT_EQ(slider.value(), 0.0f);
    s.lift(0);
    s.touch(1, {400, 400});  // a finger that went down elsewhere drags nothing
    s.touch(1, {200, 110});
    s.lift(1);
    // Five positions but four values, since 900 and 950 both end at 10. Finger 1 adds none.
    EXPECT_EQ(s.recorder->values, (std::vector<float>{2.5f, 7.5f, 10.0f, 0.0f}));
    EXPECT_FLOAT_EQ(slider.value(), 0.0f);

    slider.wholeNumbers = true;
    s.recorder->values.clear();
    // 61 / 200 x 10 = 3.05, which rounds to 3. The comparison is made after rounding, so the move
    // to 3.15 fires nothing and 3.55 gives 4.
    s.touch(0, {161, 110});  // 3.05
    s.touch(0, {163, 110});  // 3.15: still 3
    s.touch(0, {171, 110});  // 3.55
    s.lift(0);
    EXPECT_EQ(s.recorder->values, (std::vector<float>{3.0f, 4.0f}));

    slider.interactable = false;
    // This point would give 9.5, rounded to 10, if the slider took the touch.
    s.touch(0, {290, 110});
    s.lift(0);
    EXPECT_FLOAT_EQ(slider.value(), 4.0f);
}

TEST(UiSlider, SetValueClampsAndTellsOnlyOfChanges) {
    Screen s;
    Slider& slider = s.slider({100, 100}, {200, 20});
    slider.setValue(20.0f);
    // Clamped to 10, which the slider already holds, so no event fires.
    slider.setValue(12.0f);
    slider.setValue(-3.0f);
    // NaN must neither be stored nor fire an event; it can't be put in order against the range.
    slider.setValue(std::nanf(""));
    EXPECT_EQ(s.recorder->values, (std::vector<float>{10.0f, 0.0f}));
    slider.setValueWithoutNotify(8.0f);
    EXPECT_FLOAT_EQ(slider.value(), 8.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.8f);
    slider.maxValue = 5.0f;  // the value follows a narrower range
    // The value follows at the next read, with no frame or setter call between, and fires no
    // event: no 5 appears in the list checked below.
    EXPECT_FLOAT_EQ(slider.value(), 5.0f);
    slider.wholeNumbers = true;
    slider.setValue(2.4f);
    EXPECT_FLOAT_EQ(slider.value(), 2.0f);
    EXPECT_EQ(s.recorder->values, (std::vector<float>{10.0f, 0.0f, 2.0f}));
    // x = 300 is the slider's right edge, which counts as inside and gives the new maximum.
    EXPECT_TRUE(s.w->ui().tap({300, 110}));
    EXPECT_FLOAT_EQ(slider.value(), 5.0f);
}

TEST(UiPointer, ASteadyFrameWithAUiAllocatesNothing) {
    Screen s;
    s.box("Panel", {0, 0}, {1280, 720}).addComponent<Image>().raycastTarget = false;
    s.box("Label", {500, 600}, {300, 80}).addComponent<Text>().setText("Fuel <size=150>46%</size>");
    // The buttons start 150 apart and are 120 wide, so B0 covers 100 to 220 across and B1 250 to
    // 370. The touch and the mouse below each land on one of them.
    for (int i = 0; i < 4; ++i) s.button("B" + std::to_string(i), {100.0f + 150.0f * i, 100}, {120, 120});
    s.slider({100, 400}, {400, 40});
    // Room in advance, so that the recorder's own vectors don't grow during a measured frame.
    s.recorder->events.reserve(64);
    s.recorder->values.reserve(256);
    s.w->input().beginTouch(0, {160, 160});   // holds B0
    s.w->input().setMouse({320, 160}, true);  // holds B1
    // These frames also give buffers time to reach their working size before anything is measured.
    for (int i = 0; i < 10; ++i) s.touch(1, {150.0f + i, 420});  // drags the slider
    EXPECT_EQ(s.events(), "B0.down B1.down");
    for (int i = 0; i < 5; ++i) {
        // x goes from 200 to 240, so the value climbs from 2.5 to 3.5 and an event fires in each
        // measured frame.
        s.touch(1, {200.0f + 10 * i, 420});
        EXPECT_EQ(s.w->lastFrameAllocations(), 0) << "frame " << i;
    }
    s.w->input().endTouch(1);
    // The frame that handles the release is not measured, only the steady one after it.
    s.frame();
    s.frame();
    EXPECT_EQ(s.w->lastFrameAllocations(), 0);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// An overlay the platform shows (an ad, a form) takes every point it covers: its buttons
// answer a press and release over them, and nothing beneath hears a thing.
TEST(UiPointer, ScreenOverlaysTakeThePointsTheyCover) {
    Screen s;
    // Lies under each point used below, so a touch that got past an overlay would show up in the
    // events.
    s.button("A", {0, 0}, {1280, 720});  // a button under the whole screen
    std::vector<int> pressed;
    ScreenOverlay form;
    form.id = 7;
    form.kind = "consent";
    form.fullScreen = true;
    form.buttons = {"Accept", "Decline"};
    form.onButton = [&](int b) {
        pressed.push_back(b);
        // The form is hidden from within its own button's callback, so the overlay list has to
        // allow a removal while it is calling.
        s.w->app().overlays().hide(7);
    };
    s.w->app().overlays().show(form);
    const Vec2 screen = s.w->ui().screenSize();
    // Button 1 is Decline. The positions come from the same function for all the touches here, so
    // the test doesn't depend on the layout's numbers.
    const Rect decline = overlayButtonRect(form, 1, screen);
    EXPECT_GT(decline.size.y, 80.0f);  // a thumb's size on the reference screen

    s.touch(0, {5, 700});  // on the form, beside its buttons
    s.lift(0);
    EXPECT_TRUE(pressed.empty());
    s.touch(0, overlayButtonRect(form, 0, screen).center());  // down on Accept, up on Decline
    s.touch(0, decline.center());
    s.lift(0);
    EXPECT_TRUE(pressed.empty());
    s.touch(0, decline.center());
    s.lift(0);
    // One press with index 1: neither the touch beside the buttons nor the one that slid from
    // Accept to Decline counted.
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_EQ(s.events(), "");
    EXPECT_TRUE(s.w->app().overlays().empty());

    // A banner covers only its own rectangle.
    ScreenOverlay banner;
    banner.id = 1;
    banner.kind = "banner";
    banner.size = {640, 100};
    s.w->app().overlays().show(banner);
    // Inside the banner, which is 100 high. The touch at y = 400 is above it and reaches A.
    s.touch(1, {640, 50});
    s.lift(1);
    EXPECT_EQ(s.events(), "");
    s.touch(1, {640, 400});
    s.lift(1);
    EXPECT_EQ(s.events(), "A.down A.up A.click");
}

TEST(UiPointer, UnderAnAdOnlyItsButtonsHearPointersAndAHeldControlLiftsWithoutAClick) {
    Screen s;
    s.button("A", {100, 100}, {100, 100});
    s.touch(0, {150, 150});  // held on A when the ad comes up
    int closed = 0;
    ScreenOverlay ad;
    ad.id = 3;
    ad.fullScreen = ad.suspendsGame = true;
    ad.buttons = {"Close"};
    // Only counts and does not hide the ad, which therefore stays up until `hide(3)`.
    ad.onButton = [&](int) { ++closed; };
    s.w->app().overlays().show(ad);
    // The lift comes while the game is suspended. A must still be let go, but with an up alone,
    // though the finger never left its rectangle.
    s.lift(0);  // lifted on the ad
    const Vec2 close = overlayButtonRect(ad, 0, s.w->ui().screenSize()).center();
    s.touch(1, close);
    s.lift(1);
    EXPECT_EQ(closed, 1) << "the ad's Close works while the game is suspended";
    s.w->app().overlays().hide(3);
    // Events held back during the ad would come out in this frame, so the check waits for it.
    s.frame();
    EXPECT_EQ(s.events(), "A.down A.up") << "no click for a touch that ended on the ad";
}

}  // namespace
}  // namespace sky
