// The objective typewriter and the countdown of layout 3.
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/equipment/path_mover.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/typing_style.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Samples the label's text at every frame, with the scaled time it was seen at.
struct Typewriter {
    test::TestWorld w;
    GameObject* parent;
    GameObject* label;
    TypingStyle* typer;
    Text* text;
    Typewriter() {
        parent = &w->createObject("TypingParent");
        label = &w->createObject("Typing", &parent->transform());
        text = &label->addComponent<Text>();
        text->setText("left by the scene");
        typer = &label->addComponent<TypingStyle>();
        // One frame runs before any test calls Typer, so the typer is past its first frame by then
        // and the times the tests measure start at the call.
        w->frame(1.0f / 100);
    }
    // (time, text) at every change, over `seconds` of 100 frames a second.
    std::vector<std::pair<double, std::string>> watch(double seconds) {
        std::vector<std::pair<double, std::string>> changes;
        std::string last = text->text();
        const double start = w->time().time;
        while (w->time().time - start < seconds) {
            w->frame(0.01f);
            if (text->text() != last || changes.empty()) {
                last = text->text();
                changes.push_back({w->time().time - start, last});
            }
        }
        return changes;
    }
};

// The clear comes at 1.0 s and the letters at 1.1, 1.2 and 1.3. One more typing step ends at 1.4,
// and the 2 s hold after it gives 3.4, when the parent is hidden.
TEST(TypingStyle, TypesThreeCharactersThenClearsAtThreePointFour) {
    Typewriter t;
    t.typer->Typer("abc", 1.0f);
    EXPECT_EQ(t.typer->message, "abc");
    EXPECT_EQ(t.typer->startdelay, 1.0f);
    // What the label shows just after each moment.
    struct Moment {
        double at;
        const char* text;
        bool parentActive;
    };
    // Times must ascend, because the loop below only moves the clock forward. Most sit 5 ms past a
    // change, one frame of the loop; 0.99 and 3.39 sit just before one. The scene's own text stays
    // up until the start delay is over.
    std::vector<Moment> moments = {{0.99, "left by the scene", true}, {1.005, "", true}, {1.105, "a", true},
                                   {1.205, "ab", true}, {1.305, "abc", true}, {3.39, "abc", true},
                                   {3.405, "", false}};
    const double start = t.w->time().time;
    // The 1e-9 absorbs rounding in the summed frame times, which could otherwise cost an extra
    // frame.
    for (const Moment& m : moments) {
        while (t.w->time().time - start < m.at - 1e-9) t.w->frame(0.005f);
        EXPECT_EQ(t.text->text(), m.text) << "at " << m.at;
        EXPECT_EQ(t.parent->activeSelf(), m.parentActive) << "at " << m.at;
    }
}

// Even an empty text takes its one clearing step: 1.0 s delay + 0.1 s step + 2 s hold = 3.1 s,
// between the two checks at 3.05 and 3.15.
TEST(TypingStyle, EmptyObjectiveHidesAfterTwoSeconds) {
    Typewriter t;
    t.typer->Typer("", 1.0f);
    t.w.run(3.05);
    EXPECT_TRUE(t.parent->activeSelf());
    t.w.run(0.1);
    EXPECT_FALSE(t.parent->activeSelf());
    EXPECT_EQ(t.text->text(), "");
}

TEST(TypingStyle, CountsSixteenBitUnitsAndPausesWithTheGame) {
    Typewriter t;
    t.typer->typingDelay = 0.1f;
    t.typer->Typer("h\xC3\xA9\xF0\x9F\x98\x80", 0.0f);  // h, e-acute, an emoji (two units)
    // With no start delay the first step clears the label even while time stands still; the next
    // needs 0.1 s of scaled time.
    t.w->time().timeScale = 0.0f;
    t.w.run(1.0);
    EXPECT_EQ(t.text->text(), "");  // paused before the second step
    t.w->time().timeScale = 1.0f;
    // The steps fall at 0, 0.1, 0.2, 0.3 and 0.4 s of scaled time, so 0.55 s is past the last one
    // and well before the 2 s hold ends.
    t.w.run(0.55);
    // 5 steps: "", "h", "hé", half an emoji (shown as a replacement), the emoji.
    EXPECT_EQ(t.text->text(), "h\xC3\xA9\xF0\x9F\x98\x80");
}

// A hand-built level: a director with one control and one plane, all switched off, and a counter
// that should switch them on. The director is reached through a static pointer, so the newest
// Countdown takes it over and an older one must not be stepped after that.
struct Countdown {
    test::TestWorld w;
    DidaHandler* director;
    CountdownController* countdown;
    GameObject* display;
    GameObject* control;
    PathMover* mover;
    Countdown(int layout, int seconds) {
        GameObject& d = w->createObject("Director");
        // The director stays inactive for the whole test; only its fields are used, which is why
        // instance is set by hand below.
        d.setActive(false);
        director = &d.addComponent<DidaHandler>();
        control = &w->createObject("UP");
        // Both the image and its object start off, so the test can tell that the countdown turns
        // on each of them.
        control->addComponent<Image>().setEnabled(false);
        control->setActive(false);
        director->ControlCanvas.push_back(control);
        GameObject& plane = w->createObject("PlaneLevel4");
        mover = &plane.addComponent<PathMover>();
        mover->setEnabled(false);
        director->PlaneLevel4 = &plane;
        DidaHandler::instance = director;
        director->currentLevel = layout;
        display = &w->createObject("Countdown");
        display->addComponent<Text>().setText("ready");
        GameObject& c = w->createObject("Counter");
        // Kept inactive until its time and display are set, so that it cannot start counting with
        // default values.
        c.setActive(false);
        countdown = &c.addComponent<CountdownController>();
        countdown->countdownTime = seconds;
        countdown->countdownDisplay = display->getComponent<Text>();
        c.setActive(true);
    }
    std::string shown() { return display->getComponent<Text>()->text(); }
};

TEST(Countdown, ThreeTwoOneGoThenControlsAndThePlane) {
    Countdown c(3, 3);
    c.w->frame(0.01f);
    EXPECT_EQ(c.w.log->count("tthhhj"), 1);
    EXPECT_EQ(c.w.log->count("start"), 1);
    std::vector<std::string> seen;
    // Each number is read at the start of its second, and the fourth pass also runs out the second
    // that "GO!" stays up, after which the controls appear.
    for (int second = 0; second < 4; ++second) {
        seen.push_back(c.shown());
        c.w.run(1.0, 0.01f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_TRUE(c.control->activeSelf());
    EXPECT_TRUE(c.control->getComponent<Image>()->enabled());
    EXPECT_TRUE(c.mover->enabled());
    EXPECT_FALSE(c.display->activeSelf());
    EXPECT_EQ(c.countdown->countdownTime, 0);
}

TEST(Countdown, ZeroSecondsGoesAtOnce) {
    Countdown c(3, 0);
    c.w->frame(0.01f);
    EXPECT_EQ(c.shown(), "GO!");
    // "GO!" still holds for its full second: at 0.96 s the control is off, at 1.06 s it is on.
    c.w.run(0.95, 0.01f);
    EXPECT_FALSE(c.control->activeSelf());
    c.w.run(0.1, 0.01f);
    EXPECT_TRUE(c.control->activeSelf());
}

TEST(Countdown, OnlyOnLayoutThreeAndPausedWithTheGame) {
    Countdown other(5, 3);
    // Five seconds would outlast a whole count of 3 s plus the second of "GO!", so an unchanged
    // label means that it never began.
    other.w.run(5.0);
    EXPECT_EQ(other.shown(), "ready");
    EXPECT_FALSE(other.mover->enabled());

    Countdown paused(3, 3);
    paused.w->frame(0.01f);
    paused.w->time().timeScale = 0.0f;
    paused.w.run(10.0);
    EXPECT_EQ(paused.shown(), "3");
    paused.w->time().timeScale = 1.0f;
    // Only the scaled 1.05 s count: the display moves on by one number, and the time spent paused
    // is not caught up.
    paused.w.run(1.05);
    EXPECT_EQ(paused.shown(), "2");
}

}  // namespace
}  // namespace sky
