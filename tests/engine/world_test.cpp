// The engine rules the game relies on: lifecycle order, activation in the hierarchy,
// scheduled calls, routines, time scale, deferred destroy and weak references.
#include <gtest/gtest.h>

#include <thread>

#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Log shared by all probes in this file, in the order the hooks ran. It outlives each test, so a
// test clears it before the part it wants to check.
std::vector<std::string> gEvents;

// Records each hook and each Ping as its label, a colon and the event. The label is read when the
// event happens: on an active object, create and enable run inside addComponent and so still carry
// "p", even if the caller changes the label right after.
class Probe : public Component {
public:
    std::string label = "p";
    int ticks = 0;
    void Ping() { gEvents.push_back(label + ":Ping"); }
    void Count(int n) { ticks += n; }

protected:
    void onCreate() override { gEvents.push_back(label + ":create"); }
    void onEnable() override { gEvents.push_back(label + ":enable"); }
    void onDisable() override { gEvents.push_back(label + ":disable"); }
    void onStart() override { gEvents.push_back(label + ":start"); }
    void onFixedUpdate() override { gEvents.push_back(label + ":fixed"); }
    void onUpdate() override { gEvents.push_back(label + ":update"); }
    void onLateUpdate() override { gEvents.push_back(label + ":late"); }
    void onDestroy() override { gEvents.push_back(label + ":destroy"); }
    void onFocus(bool f) override { gEvents.push_back(label + (f ? ":focus" : ":blur")); }
};

// Counts how often its routines are resumed. Both loops are endless, so a routine stops only when
// the world ends it.
class Ticker : public Component {
public:
    int resumed = 0;
    Routine tick(float every) {
        for (;;) {
            // The wait comes before the count, so starting the routine adds nothing and the first
            // count falls one full interval later.
            co_await WaitSeconds{every};
            ++resumed;
        }
    }
    Routine perFrame() {
        for (;;) {
            co_await NextFrame{};
            ++resumed;
        }
    }
};

// Registers the types from the constructor of a global object, which runs before the tests start.
// The operation names given here are the strings that invoke is called with, so renaming one means
// changing the calls as well.
struct Registered {
    Registered() {
        TypeRegistry::global().add<Probe>("Probe").field("label", &Probe::label).op("Ping", &Probe::Ping).op("Count", &Probe::Count);
        TypeRegistry::global().add<Ticker>("Ticker");
    }
};
Registered registered;

// Hands over the log and empties it, so each expectation sees only what happened since the last
// take.
std::vector<std::string> take() {
    auto out = gEvents;
    gEvents.clear();
    return out;
}

using Events = std::vector<std::string>;

TEST(Lifecycle, HooksRunInFrameOrder) {
    test::TestWorld w;
    gEvents.clear();
    GameObject& o = w->createObject("A");
    o.addComponent<Probe>();
    // Create and enable run at once, inside addComponent. Start waits for the first frame and
    // comes before that frame's fixed step.
    EXPECT_EQ(take(), (Events{"p:create", "p:enable"}));
    // 1/50 s frames: exactly one fixed step each.
    w->frame(0.02f);
    EXPECT_EQ(take(), (Events{"p:start", "p:fixed", "p:update", "p:late"}));
    w->frame(0.02f);
    EXPECT_EQ(take(), (Events{"p:fixed", "p:update", "p:late"}));
    w->destroy(o);
    EXPECT_TRUE(Ref<GameObject>(&o));  // destroy waits for the end of the frame
    w->frame(0.02f);
    // The destroyed object still gets a whole frame of steps. Disable and destroy follow only
    // after the late update.
    EXPECT_EQ(take(), (Events{"p:fixed", "p:update", "p:late", "p:disable", "p:destroy"}));
}

TEST(Lifecycle, ActivationFollowsTheHierarchy) {
    test::TestWorld w;
    GameObject& parent = w->createObject("Parent");
    // The parent is switched off before the child exists, so adding the probe runs no hooks and
    // its label can be set before onCreate.
    parent.setActive(false);
    GameObject& child = w->createObject("Child", &parent.transform());
    child.addComponent<Probe>().label = "c";
    gEvents.clear();
    Probe* probe = child.getComponent<Probe>();
    // A component on a never-activated object has not been created.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_FALSE(probe->isActiveAndEnabled());
    w->frame(0.02f);
    EXPECT_TRUE(take().empty());

    parent.setActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
    w->frame(0.02f);
    // The log is read only after the frame, so the hooks caused by the activation and those of the
    // frame itself stand in one list.
    EXPECT_EQ(take(), (Events{"c:create", "c:enable", "c:start", "c:fixed", "c:update", "c:late"}));
}

TEST(Lifecycle, CreateOnFirstActivationEnableOnEach) {
    test::TestWorld w;
    GameObject& parent = w->createObject("Parent");
    parent.setActive(false);
    GameObject& child = w->createObject("Child", &parent.transform());
    child.addComponent<Probe>().label = "c";
    gEvents.clear();
    parent.setActive(true);
    parent.setActive(false);
    parent.setActive(true);
    // No frame runs in this test, so there is no start in the list: activation alone calls these
    // hooks, within setActive. The second activation enables again but does not create again.
    EXPECT_EQ(take(), (Events{"c:create", "c:enable", "c:disable", "c:enable"}));
    child.getComponent<Probe>()->setEnabled(false);
    child.setActive(false);
    child.setActive(true);  // the component stays disabled
    // The single disable comes from setEnabled. Switching the object off and on afterwards adds
    // nothing, because the component is already disabled and stays so.
    EXPECT_EQ(take(), (Events{"c:disable"}));
}

TEST(ScheduledCalls, RunAfterTheirDelayInScaledTime) {
    test::TestWorld w;
    GameObject& o = w->createObject("A");
    Probe& p = o.addComponent<Probe>();
    p.invoke("Ping", 1.0f);
    w.run(0.95);
    // Clearing at 0.95 s means that a call made too early would be lost and counted as 0. The next
    // 0.1 s carries the clock past the 1 s delay.
    gEvents.clear();
    w.run(0.1);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "p:Ping"), 1);
}

TEST(ScheduledCalls, KeptWhileDisabledCancelledByDestroy) {
    test::TestWorld w;
    Probe& kept = w->createObject("Kept").addComponent<Probe>();
    kept.label = "kept";
    Probe& gone = w->createObject("Gone").addComponent<Probe>();
    gone.label = "gone";
    kept.invoke("Ping", 0.5f);
    gone.invoke("Ping", 0.5f);
    // Disabled and on an inactive object, the component still gets its scheduled call. Unlike a
    // routine, the call does not end with deactivation.
    kept.setEnabled(false);
    kept.gameObject().setActive(false);
    // Destroyed before any frame has run, so its call, due at 0.5 s, must be dropped although the
    // world runs for a full second.
    w->destroy(gone.gameObject());
    gEvents.clear();
    w.run(1.0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "kept:Ping"), 1);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "gone:Ping"), 0);
}

TEST(ScheduledCalls, UnknownOperationIsReported) {
    test::TestWorld w;
    Probe& p = w->createObject("A").addComponent<Probe>();
    p.invoke("NoSuchThing", 0.1f);
    // No frame has run yet: the unknown name is reported by invoke itself, and nothing is left
    // scheduled under it.
    EXPECT_EQ(w.log->count("has no operation 'NoSuchThing'", LogLevel::Error), 1);
    EXPECT_FALSE(p.isInvoking("NoSuchThing"));
}

TEST(Routines, StopWithTheirObjectAndOnDestroy) {
    test::TestWorld w;
    GameObject& o = w->createObject("A");
    Ticker& t = o.addComponent<Ticker>();
    t.startRoutine(t.tick(0.1f));
    // 0.55 s lies midway between the fifth resume at 0.5 s and the sixth at 0.6 s, so the rounding
    // of time to whole frames does not change the count.
    w.run(0.55);
    EXPECT_EQ(t.resumed, 5);
    o.setActive(false);
    w.run(0.5);
    o.setActive(true);
    // Long enough for about five more resumes if activation had revived the routine.
    w.run(0.5);
    EXPECT_EQ(t.resumed, 5);  // deactivation ended it for good

    GameObject& o2 = w->createObject("B");
    Ticker& t2 = o2.addComponent<Ticker>();
    t2.startRoutine(t2.perFrame());
    w->frame(1.0f / 60);
    w->frame(1.0f / 60);
    EXPECT_EQ(t2.resumed, 2);
    // The weak reference is taken while the object is alive. After the destroy only this may be
    // asked, as t2 would refer to a component that is gone.
    Ref<GameObject> gone(&o2);
    w->destroy(o2);
    w->frame(1.0f / 60);
    w->frame(1.0f / 60);
    // The routine ran in the frame of the destroy, then never again, and nothing dangles.
    EXPECT_FALSE(gone);
}

TEST(Routines, DisabledComponentKeepsItsRoutine) {
    test::TestWorld w;
    Ticker& t = w->createObject("A").addComponent<Ticker>();
    t.startRoutine(t.tick(0.1f));
    // Only the component is disabled and its object stays active, so the routine goes on and
    // resumes at 0.1, 0.2 and 0.3 s.
    t.setEnabled(false);
    w.run(0.35);
    EXPECT_EQ(t.resumed, 3);
}

struct TimeScaleCase {
    float scale;
    int fixedSteps;   // over one second of frames
    int tickerRuns;   // a 0.1 s timed routine
    bool pingRan;     // a call scheduled 0.6 s ahead
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter,
// where it would otherwise show raw bytes.
void PrintTo(const TimeScaleCase& c, std::ostream* os) { *os << "scale " << c.scale; }

class TimeScale : public testing::TestWithParam<TimeScaleCase> {};

TEST_P(TimeScale, DrivesFixedStepsCallsAndRoutines) {
    const TimeScaleCase c = GetParam();
    test::TestWorld w;
    GameObject& o = w->createObject("A");
    Probe& p = o.addComponent<Probe>();
    Ticker& t = o.addComponent<Ticker>();
    t.startRoutine(t.tick(0.1f));
    int frames = 0;
    // The counter is passed as a parameter, not captured. A coroutine keeps its parameters in its
    // own frame, but captures live in the lambda object, a temporary that is gone at the end of
    // this statement, before the routine is resumed.
    t.startRoutine([](int& n) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++n;
        }
    }(frames));
    p.invoke("Ping", 0.6f);
    // Set after the routines and the call were scheduled, so the scale has to act on waits that
    // are already running.
    w->time().timeScale = c.scale;
    gEvents.clear();
    w.run(1.01);  // 61 frames of 1/60 s
    // 61 frames make about 1.017 s. At scale 1 that holds 50 whole steps of 0.02 s and ten waits
    // of 0.1 s, and passes the call at 0.6 s. At scale 0.5 it is about 0.508 s: 25 steps, five
    // waits, and the call is still ahead.
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "p:fixed"), c.fixedSteps);
    EXPECT_EQ(t.resumed, c.tickerRuns);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "p:Ping") == 1, c.pingRan);
    EXPECT_EQ(frames, 61);  // frame waits go on whatever the scale
    EXPECT_NEAR(w->time().unscaledTime, 61.0 / 60.0, 1e-5);
    EXPECT_NEAR(w->time().time, c.scale * 61.0 / 60.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeScale,
                         testing::Values(TimeScaleCase{1.0f, 50, 10, true},
                                         TimeScaleCase{0.5f, 25, 5, false},
                                         TimeScaleCase{0.0f, 0, 0, false}));

TEST(WeakRefs, ReadEmptyAfterDestroy) {
    test::TestWorld w;
    GameObject& o = w->createObject("A");
    Probe& p = o.addComponent<Probe>();
    Ref<GameObject> ro(&o);
    Ref<Probe> rp(&p);
    Ref<Component> rc(rp);
    w->destroy(o);
    // The destroy takes effect at the end of a frame, so the references are checked only after one
    // has run.
    w->frame(0.02f);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    // A new object may take the freed slot; the old handle still reads empty.
    GameObject& fresh = w->createObject("B");
    EXPECT_FALSE(ro);
    EXPECT_TRUE(Ref<GameObject>(&fresh));
}

TEST(Focus, ChangesReachLiveComponentsNextFrame) {
    test::TestWorld w;
    w->createObject("A").addComponent<Probe>();
    w->frame(0.02f);
    gEvents.clear();
    // Only the state changes here; the component hears of it in the next frame. The count below
    // covers both frames, so a repeated call with the same value would show as a second blur.
    w->app().setFocus(false);
    w->frame(0.02f);
    w->app().setFocus(false);  // no change, no call
    w->frame(0.02f);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "p:blur"), 1);
    EXPECT_FALSE(w->app().isFocused());
}

// A full-screen ad over the game: the platform's events put it up and take it away.
TEST(Suspension, UnderAnOverlayThatSuspendsOnlyThePlatformGoesOn) {
    test::TestWorld w;
    Probe& p = w->createObject("A").addComponent<Probe>();
    p.invoke("Ping", 1.0f);
    w->frame(0.25f);
    bool up = false;
    // The handler compares the wanted state with the overlay list, so the ad is shown or hidden
    // once per change of "up", however many frames run. It must go on being called while the game
    // is suspended, or the ad could never be taken away.
    w->setPlatformEvents([&] {
        if (up && !w->app().overlays().find(7)) {
            ScreenOverlay ad;
            ad.id = 7;
            ad.fullScreen = ad.suspendsGame = true;
            w->app().overlays().show(ad);
            w->app().setFocus(false);
        } else if (!up && w->app().overlays().find(7)) {
            w->app().overlays().hide(7);
            w->app().setFocus(true);
        }
    });
    up = true;
    int handedOver = 0;
    w->dispatcher().post([&] { ++handedOver; });
    gEvents.clear();
    const double scaled = w->time().time, unscaled = w->time().unscaledTime;
    for (int i = 0; i < 60; ++i) w->frame(0.05f);  // three seconds under the ad
    EXPECT_TRUE(w->time().suspended);
    // Compared exactly, not nearly: suspended frames must add nothing to game time.
    EXPECT_EQ(w->time().time, scaled) << "game time stands still";
    EXPECT_NEAR(w->time().unscaledTime, unscaled + 3.0, 1e-5);
    EXPECT_NEAR(w->time().suspendedTime, 3.0, 1e-5);
    EXPECT_EQ(take(), (Events{"p:blur"})) << "the focus change only: no step, no scheduled call";
    EXPECT_EQ(handedOver, 0) << "work handed to the main thread waits for the game";
    up = false;
    w->frame(0.05f);
    EXPECT_FALSE(w->time().suspended);
    EXPECT_EQ(handedOver, 1);
    const Events resumed = take();
    ASSERT_FALSE(resumed.empty());
    EXPECT_EQ(resumed.front(), "p:focus") << "the game hears it is in front before its work";
    // The first frame back adds just its own 0.05 s. The three seconds under the ad are not made
    // up.
    EXPECT_NEAR(w->time().time, scaled + 0.05, 1e-6);
    // Game time reaches 0.25 + 0.05 + 0.75 = 1.05 s, just past the 1 s delay.
    w.run(0.75);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "p:Ping"), 1) << "a second of game time in all";
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    w->setPlatformEvents({});
}

TEST(Dispatcher, RunsWorkFromOtherThreadsOnTheMainThread) {
    test::TestWorld w;
    std::thread::id ranOn;
    std::thread worker([&] { w->dispatcher().post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first ensures that the work has been posted and that reading ranOn does not race
    // with the worker. A default thread id stands for no thread, so the check below shows that
    // post did not run the work itself.
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    w->frame(0.02f);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace sky
