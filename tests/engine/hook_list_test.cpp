// A frame calls only the live, started components that have a hook: switched-off objects,
// components without the hook and components that come or go during a pass follow the
// rules below.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

std::vector<std::string> gCalls;

class Updater : public Component {
public:
    std::string label;
    std::function<void()> then;  // runs inside this component's per-frame step

protected:
    void onUpdate() override {
        gCalls.push_back(label);
        if (then) then();
    }
};

class Quiet : public Component {};  // no frame hooks at all

struct Registered {
    Registered() { TypeRegistry::global().add<Quiet>("HookListsQuiet"); }
} registered;

class FixedOnly : public Component {
public:
    int steps = 0;

protected:
    void onFixedUpdate() override { ++steps; }
};

Updater& updater(World& w, const std::string& label, Transform* parent = nullptr) {
    auto& u = w.createObject(label, parent).addComponent<Updater>();
    u.label = label;
    return u;
}

std::vector<std::string> frameCalls(World& w) {
    gCalls.clear();
    w.frame(1.0f / 60);
    return gCalls;
}

TEST(HookLists, OnlyLiveStartedComponentsWithTheHookAreListed) {
    test::TestWorld tw;
    World& w = *tw;
    GameObject& layout = w.createObject("Layout");
    for (int i = 0; i < 500; ++i) {
        GameObject& gate = w.createObject("Gate", &layout.transform());
        gate.addComponent<Quiet>();
        gate.addComponent<FixedOnly>();
    }
    updater(w, "A");
    w.app().setFocus(false);
    tw.run(0.1);
    // The ones without a hook left after their first call of it.
    EXPECT_EQ(w.listed(Hook::FixedUpdate), 500u);
    EXPECT_EQ(w.listed(Hook::Update), 1u);
    EXPECT_EQ(w.listed(Hook::LateUpdate), 0u);
    EXPECT_EQ(w.listed(Hook::Focus), 0u);
    layout.setActive(false);
    EXPECT_EQ(w.listed(Hook::FixedUpdate), 0u);
    EXPECT_EQ(frameCalls(w), std::vector<std::string>{"A"});
    layout.setActive(true);
    EXPECT_EQ(w.listed(Hook::FixedUpdate), 500u);
    // A new quiet component of a type already seen never goes in.
    w.createObject("Late").addComponent<Quiet>();
    w.frame(1.0f / 60);
    EXPECT_EQ(w.listed(Hook::Update), 1u);
    EXPECT_EQ(w.listed(Hook::Focus), 0u);
    EXPECT_EQ(w.listed(Hook::FixedUpdate), 500u);
}

TEST(HookLists, ComponentsThatComeOrGoDuringAPass) {
    test::TestWorld tw;
    World& w = *tw;
    Updater& a = updater(w, "A");
    Updater& b = updater(w, "B");
    Updater& c = updater(w, "C");
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "B", "C"}));

    // A switches B off before B's turn: B is skipped; C still runs.
    a.then = [&] { b.gameObject().setActive(false); };
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "C"}));
    // A switches B back on: B went in during the pass, so it runs from the next one, last.
    a.then = [&] { b.gameObject().setActive(true); };
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "C"}));
    a.then = nullptr;
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "C", "B"}));

    // C switches itself off in its own step and A on again after it: nothing is lost.
    c.then = [&] {
        c.setEnabled(false);
        c.setEnabled(true);
    };
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "C", "B"}));
    c.then = nullptr;
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "B", "C"}));

    // A destroys B: B is no longer live once the frame's destroys run; a new component
    // made in A's step starts in that frame's set-up steps and runs from the next frame.
    bool once = true;
    a.then = [&] {
        if (!once) return;
        once = false;
        w.destroy(b.gameObject());
        updater(w, "D");
    };
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"A", "C", "D"}));
}

TEST(HookLists, ADisabledParentTakesItsSubtreeOutAndBackInOrder) {
    test::TestWorld tw;
    World& w = *tw;
    GameObject& root = w.createObject("Root");
    updater(w, "X", &root.transform());
    updater(w, "Y", &root.transform());
    updater(w, "Z");
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"X", "Y", "Z"}));
    root.setActive(false);
    EXPECT_EQ(frameCalls(w), std::vector<std::string>{"Z"});
    root.setActive(true);
    EXPECT_EQ(frameCalls(w), (std::vector<std::string>{"Z", "X", "Y"}));
}

}  // namespace
}  // namespace sky
