// The mission triggers on real objects in a headless world, reached through real physics:
// a plane tagged "Player" (a body and a trigger box) or a bullet tagged "Bullet" flies
// through their volumes. Checkpoints, balloons, targets, water and wrong-way zones, the
// waypoint rider and the guide line, with the level director and the outcome controller.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/alloc_counter.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/physics/physics_components.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/gameplay/baloon_pickup.h"
#include "game/gameplay/checkpoint_controller.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/line_renderer_controller.h"
#include "game/gameplay/mission_trigger_types.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "game/gameplay/target_count.h"
#include "game/gameplay/water_trigger.h"
#include "game/gameplay/waypoint.h"
#include "game/gameplay/wrong_side_detected.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Flies tagged bodies through trigger volumes in a headless world and checks what each touch
// leaves behind: counters, saved values, shown or hidden objects, game speed, log lines and timed
// closings. The helpers build the world's objects and step it frame by frame; runUntilLogged gives
// the scaled time of a touch, and runTo then steps to just before and just after a delay that
// started there. Objects belong to the world, so a test that expects one to be destroyed watches
// it through a Ref, which turns false. Saved values and the director must be in place before the
// frames that read them. The same kFrame drives nearly all runs, while the waypoint test uses
// kStep to see single moves.
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kStep = Time::kFixedDeltaTime;

// The constructor of this namespace-scope object registers the types before the test bodies run.
// The tests that look up a type or an operation by name in TypeRegistry depend on it.
struct Registered {
    Registered() { registerMissionTriggerTypes(); }
} registered;

// A flying object as the plane is built: a body without gravity, then its trigger box.
GameObject& flyer(World& w, const std::string& name, const std::string& tag, Vec3 at, Vec3 velocity) {
    GameObject& o = w.createObject(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    auto& body = o.addComponent<RigidBody>();
    body.useGravity = false;
    body.setVelocity(velocity);
    auto& box = o.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = Vec3(2.0f, 1.0f, 2.0f);
    return o;
}

// A bullet as the plane's weapon fires one: a body and a small solid sphere.
GameObject& bullet(World& w, const std::string& tag, Vec3 at, Vec3 velocity) {
    GameObject& o = w.createObject("Bullet");
    o.setTag(tag);
    o.transform().setPosition(at);
    auto& body = o.addComponent<RigidBody>();
    body.useGravity = false;
    body.setVelocity(velocity);
    o.addComponent<SphereCollider>().radius = 0.1f;
    return o;
}

// A trigger box without a body, so it stays where it is put; the visitor brings the body that
// moves into it.
GameObject& volume(World& w, const std::string& name, Vec3 at, Vec3 size) {
    GameObject& o = w.createObject(name);
    o.transform().setPosition(at);
    auto& box = o.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    return o;
}

// Starts inactive, so a later activeSelf() of true shows that the code under test switched it on.
GameObject& hidden(World& w, const std::string& name) {
    GameObject& o = w.createObject(name);
    o.setActive(false);
    return o;
}

// The level director with nothing to direct: its references stay empty.
DidaHandler& addDirector(World& w) { return w.createObject("LevelDirector").addComponent<DidaHandler>(); }

// Stops on the first frame at or past scaledTime, so it can overshoot by up to one frame. The 1e-9
// keeps rounding in the summed time from costing an extra frame. Scaled time must be advancing, or
// the loop would not end.
void runTo(World& w, double scaledTime) {
    while (w.time().time < scaledTime - 1e-9) w.frame(kFrame);
}

// Runs frames until the log holds `line` once more than now; the scaled time of that frame.
double runUntilLogged(test::TestWorld& w, const std::string& line, double maxSeconds = 2.0) {
    // Counting from the present total lets a test wait for the second or third occurrence of the
    // same line. The limit is in unscaled time, so a slowed game does not stretch the wait.
    const int before = w.log->count(line);
    const double end = w->time().unscaledTime + maxSeconds;
    while (w.log->count(line) == before && w->time().unscaledTime < end) w->frame(kFrame);
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value. After
    // a timeout the caller still gets the current time, and its later checks run on it.
    EXPECT_GT(w.log->count(line), before) << "never logged: " << line;
    return w->time().time;
}

// The log lines that equal one of `wanted`, in order.
std::vector<std::string> linesAmong(const LogRecorder& log, std::initializer_list<const char*> wanted) {
    // Compares whole lines, whereas the recorder's count() also finds its text inside longer
    // lines. Short texts such as "1" need the exact comparison.
    std::vector<std::string> out;
    for (const auto& l : log.lines)
        for (const char* w : wanted)
            if (l.text == w) out.push_back(l.text);
    return out;
}

using Lines = std::vector<std::string>;

TEST(CheckPoint, FlownThroughTwiceCountsOnceAndSoundsForOneSecondOnce) {
    test::TestWorld w;
    DidaHandler& director = addDirector(*w);
    GameObject& sound = hidden(*w, "CheckpointSound");
    auto& checkpoint = volume(*w, "Checkpoint", Vec3(0, 0, 10), Vec3(8, 8, 1)).addComponent<CheckPointController>();
    checkpoint.SoundControll = &sound;
    // Were the mark left set, the first pass would already count as a repeat and the counter would
    // stay 0.
    checkpoint.ismarked = true;  // as a scene may save it: the set-up step clears it
    GameObject& plane = flyer(*w, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 0, 20));

    std::vector<double> shown, closed;
    bool was = false;
    // Notes the time of each change of the sound object's active state. `was` lives outside the
    // lambda, so the second call carries on from the state in which the first ended.
    auto runSampling = [&](double until) {
        while (w->time().time < until) {
            w->frame(kFrame);
            const bool now = sound.activeSelf();
            if (now != was) (now ? shown : closed).push_back(w->time().time);
            was = now;
        }
    };
    runSampling(1.5);  // through the gate at 0.43 s
    plane.getComponent<RigidBody>()->setVelocity(Vec3(0, 0, -20));
    runSampling(4.0);  // and back through it at 2.43 s

    EXPECT_EQ(director.levelwiseCheckpoint_Counter, 1);
    EXPECT_TRUE(checkpoint.ismarked);
    // The second "tagPlayer" proves that the return flight did reach the gate. The count of 1
    // therefore comes from the mark and not from a missed touch.
    EXPECT_EQ(linesAmong(*w.log, {"tagPlayer", "SoundON", "SoundOFF"}),
              (Lines{"tagPlayer", "SoundON", "SoundOFF", "tagPlayer"}));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(closed.size(), 1u);
    // Both times are taken at frame ends, so the measured second may be off by about a frame; the
    // tolerance is one and a half.
    EXPECT_NEAR(closed[0] - shown[0], 1.0, 1.5 * kFrame);
}

TEST(Baloon, ThreeCollectedAcrossTwoRunsStaySavedUntilALevelCompletes) {
    // The three worlds below share this folder and each is closed before the next opens, so only
    // what was saved can pass between them.
    const auto data = test::freshTempDir("baloons");
    {
        test::TestWorld run(test::shippedContent(), data);
        // The near faces lie at z = 4.5 and 9.5 and the plane's nose starts at z = 1, so at 20
        // units per second the touches come at about 0.18 s and 0.43 s, both inside the one-second
        // run.
        Ref<GameObject> first(&volume(*run, "Baloon1", Vec3(0, 0, 5), Vec3(1, 1, 1)));
        Ref<GameObject> second(&volume(*run, "Baloon2", Vec3(0, 0, 10), Vec3(1, 1, 1)));
        first->addComponent<BaloonPickup>();
        second->addComponent<BaloonPickup>();
        flyer(*run, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 0, 20));
        run.run(1.0);
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(run->store().getInt("Baloon", 0), 2);
        // Each pickup logs the new total and then "comme"; the order shows that the first was
        // finished before the second began.
        EXPECT_EQ(linesAmong(*run.log, {"1", "2", "comme"}), (Lines{"1", "comme", "2", "comme"}));
    }
    {
        test::TestWorld run(test::shippedContent(), data);
        auto& third = volume(*run, "Baloon3", Vec3(0, 0, 5), Vec3(1, 1, 1)).addComponent<BaloonPickup>();
        // This frame lets the pickup start and read the saved total before there is a plane to
        // touch it. `third` is a plain reference, so it is read before the flight that collects
        // the balloon.
        run->frame(kFrame);
        EXPECT_EQ(third.i, 2);  // what was saved when it started
        flyer(*run, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 0, 20));
        run.run(1.0);
        EXPECT_EQ(run->store().getInt("Baloon", 0), 3);
        EXPECT_EQ(linesAmong(*run.log, {"3", "comme"}), (Lines{"3", "comme"}));
    }
    {
        test::TestWorld run(test::shippedContent(), data);
        EXPECT_EQ(run->store().getInt("Baloon", 0), 3);
        DidaHandler& director = addDirector(*run);
        run->frame(kFrame);
        director.wait();  // a completed level: WaitAndPrint, one second later
        // The runs of 0.9 s and 0.2 s end on either side of the one-second delay: the total is
        // still 3 at 0.9 s and is 0 by 1.1 s.
        run.run(0.9);
        EXPECT_EQ(run->store().getInt("Baloon", 0), 3);
        run.run(0.2);
        EXPECT_EQ(run->store().getInt("Baloon", 0), 0);
    }
    // Comes after the last block, when no world is using the folder any more.
    std::filesystem::remove_all(data);
}

// One touch on a target that needs three kills. Starting from 2 the hit makes 3 and wins; from 3
// it makes 4 and does not, because the win needs the exact number and not at least that number.
struct TargetCase {
    const char* name;
    const char* tag;  // of what touches the target
    int killsBefore;
    bool replay;  // the level was won before: "unlocked" is past the saved "Level"
    bool wins;
};

class Target : public testing::TestWithParam<TargetCase> {};

TEST_P(Target, CountsBulletsAndWinsAtOnceOnTheExactKill) {
    const TargetCase c = GetParam();
    const bool counts = std::string(c.tag) == "Bullet";
    test::TestWorld w;
    // Stored before the director is added, so the value is there when its set-up runs.
    if (c.replay) w->store().setInt("unlocked", 2);
    DidaHandler& director = addDirector(*w);
    director.TargetKill = c.killsBefore;
    GameObject& panel = hidden(*w, "GameCompletePanel");
    w->createObject("Outcome").addComponent<PlaneExplosionController>().GameCompletePanel = &panel;
    GameObject& explosion = hidden(*w, "Explosion");
    GameObject& targetObject = volume(*w, "Target", Vec3(0, 0, 6), Vec3(2, 2, 2));
    auto& target = targetObject.addComponent<TargetCount>();
    target.targetUpdate = 3;
    target.Explosion = &explosion;
    // A Ref, because a counted hit destroys the target later in the test and a plain reference
    // could not be asked about that.
    Ref<GameObject> alive(&targetObject);
    bullet(*w, c.tag, Vec3(0, 0, 0), Vec3(0, 0, 30));

    // The first log line ends with the visitor's tag and is written for a non-bullet too, so all
    // cases can time the hit by it.
    const double hit = runUntilLogged(w, std::string("hello bullet") + c.tag);
    // Everything happens in the frame of the hit.
    EXPECT_EQ(director.TargetKill, c.killsBefore + (counts ? 1 : 0));
    EXPECT_EQ(w.log->count("hello bullet11111"), counts ? 1 : 0);
    // Both lines of a counted hit contain "hello bullet", hence 2; a visitor with another tag
    // leaves only the first line, hence 1.
    EXPECT_EQ(w.log->count("hello bullet"), counts ? 2 : 1);
    EXPECT_EQ(explosion.activeSelf(), counts);
    EXPECT_EQ(panel.activeSelf(), c.wins);
    // GameLevelComplete moves the saved level on; a first win also unlocks and pays, and
    // spends the win flag doing so.
    KeyValueStore& store = w->store();
    EXPECT_EQ(store.getInt("Level", 0), c.wins ? 1 : 0);
    EXPECT_EQ(store.getInt("unlocked", 0), c.replay ? 2 : (c.wins ? 1 : 0));
    EXPECT_EQ(store.getInt("TotalEarning", 0), c.wins && !c.replay ? 1000 : 0);
    // The flag is static and so outlives a world. The cases listed after the replayed win still
    // expect false, so they also check that its true does not carry over.
    EXPECT_EQ(DidaHandler::iswin, c.wins && c.replay);

    // The two stops enclose the two-second delay before a hit target is destroyed: still there at
    // 1.9 s, gone by 2.05 s. A target touched by something else is there at both.
    runTo(*w, hit + 1.9);
    EXPECT_TRUE(alive);
    runTo(*w, hit + 2.05);
    EXPECT_EQ(static_cast<bool>(alive), !counts);
}

// The last argument names each case after its own `name` field. GoogleTest accepts only letters,
// digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Kills, Target,
    testing::Values(TargetCase{"ThirdKillWinsANewLevel", "Bullet", 2, false, true},
                    TargetCase{"ThirdKillWinsAReplayedLevel", "Bullet", 2, true, true},
                    TargetCase{"FourthKillDoesNotWin", "Bullet", 3, false, false},
                    TargetCase{"FirstKillDoesNotWin", "Bullet", 0, false, false},
                    TargetCase{"NonBulletOnlyLogsTheFirstLine", "Player", 2, false, false}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(TargetHits, ASecondBulletWithinTwoSecondsCountsAgain) {
    test::TestWorld w;
    DidaHandler& director = addDirector(*w);
    GameObject& targetObject = volume(*w, "Target", Vec3(0, 0, 6), Vec3(2, 2, 2));
    // Five kills are needed, so two hits stay clear of a win.
    targetObject.addComponent<TargetCount>().targetUpdate = 5;
    Ref<GameObject> alive(&targetObject);
    bullet(*w, "Bullet", Vec3(0, 0, 0), Vec3(0, 0, 30));
    const double first = runUntilLogged(w, "hello bullet11111Bullet");
    runTo(*w, first + 1.0);
    // The target's near face is at z = 5 and the sphere's front starts at 0.1, so this bullet
    // needs 4.9 / 30, about 0.16 s. It arrives some 1.16 s after the first hit, while the target
    // still stands.
    bullet(*w, "Bullet", Vec3(0, 0, 0), Vec3(0, 0, 30));
    runUntilLogged(w, "hello bullet11111Bullet");
    EXPECT_EQ(director.TargetKill, 2);
    // If the second hit restarted the delay, the target would last until about 3.16 s after the
    // first and still be alive here.
    runTo(*w, first + 2.05);  // gone on the first hit's schedule
    EXPECT_FALSE(alive);
}

TEST(Water, HalvesTheGameSpeedUntilTheWaterButtonIsPressed) {
    test::TestWorld w;
    GameObject& button = hidden(*w, "WaterButton");
    GameObject& splash = hidden(*w, "Splash");
    GameObject& spray = hidden(*w, "Spray");
    auto& water = volume(*w, "Water", Vec3(0, 0, 5), Vec3(10, 10, 2)).addComponent<WaterTrigger>();
    water.waterButton = &button;
    water.waterParticals = {&splash, &spray};
    flyer(*w, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 0, 20));

    while (w->time().timeScale == 1.0f && w->time().unscaledTime < 1.0) w->frame(kFrame);
    EXPECT_EQ(w->time().timeScale, 0.5f);
    EXPECT_TRUE(button.activeSelf());
    // The particles stay hidden at the touch itself; they are shown by the button press further
    // down.
    EXPECT_FALSE(splash.activeSelf());
    const double scaled = w->time().time;
    w.run(2.0);
    EXPECT_EQ(w->time().timeScale, 0.5f);
    // run() counts unscaled seconds, so two of them at half speed advance the scaled time by one.
    EXPECT_NEAR(w->time().time - scaled, 1.0, 1e-3);

    // The button calls the operation by its registered name.
    const OperationInfo* press = TypeRegistry::global().of<WaterTrigger>()->operation("WaterOn");
    // An ASSERT, since the next line dereferences the pointer.
    ASSERT_TRUE(press);
    press->call(water, OpArg{});
    EXPECT_EQ(w->time().timeScale, 1.0f);
    EXPECT_FALSE(button.activeSelf());
    EXPECT_TRUE(splash.activeSelf());
    EXPECT_TRUE(spray.activeSelf());
}

TEST(WrongWay, EachEntryClosesTheWarningTenSecondsLater) {
    test::TestWorld w;
    GameObject& text = hidden(*w, "WrongwayText");
    // Starts at rest well outside the zone, which reaches 5 units from the origin. The test moves
    // it in and out by setting its position, so each entry happens when the test chooses.
    GameObject& plane = flyer(*w, "Plane", "Player", Vec3(0, 0, -20), Vec3(0));
    plane.addComponent<WrongSideDetected>().WrongwayText = &text;
    volume(*w, "WrongWayZone", Vec3(0), Vec3(10, 10, 10)).setTag("wrongway");
    // One entry and one exit, returning the time of the entry. The frame after the jump back lets
    // physics see the plane outside; otherwise the next jump would not be a new entry.
    auto enterAndLeave = [&] {
        plane.transform().setPosition(Vec3(0));
        const double at = runUntilLogged(w, "wrongway", 0.1);
        plane.transform().setPosition(Vec3(0, 0, -20));
        w->frame(kFrame);
        return at;
    };
    w.run(0.1);  // the plane's collider settles on its body before the first jump
    const double first = enterAndLeave();
    EXPECT_TRUE(text.activeSelf());
    runTo(*w, first + 4.0);
    const double second = enterAndLeave();
    // With the first entry at time t, the second comes at about t + 4. The warning still closes at
    // t + 10, so a new entry does not put off a closing already scheduled.
    runTo(*w, first + 9.9);
    EXPECT_TRUE(text.activeSelf());
    runTo(*w, first + 10.1);
    EXPECT_FALSE(text.activeSelf());
    // Shown again by a third entry, it still closes on the second entry's schedule.
    runTo(*w, first + 12.0);
    const double third = enterAndLeave();
    EXPECT_TRUE(text.activeSelf());
    // The third entry, at about t + 12, shows the text again, and the closing left over from the
    // second hides it at about t + 14, long before the third's own at t + 22.
    runTo(*w, second + 9.9);
    EXPECT_TRUE(text.activeSelf());
    runTo(*w, second + 10.1);
    EXPECT_FALSE(text.activeSelf());
    EXPECT_LT(w->time().time, third + 10.0);
    EXPECT_EQ(w.log->count("wrongway"), 3);
}

// Heading about the up axis, degrees from +z towards +x.
float yawOf(const Transform& t) {
    // x comes first because the angle is measured from +z: a forward of (0, 0, 1) gives 0 degrees
    // and (1, 0, 0) gives 90.
    const Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * kRad2Deg;
}

TEST(WaypointRider, FollowsTheChainInChildOrderAndIsDestroyedAtItsEnd) {
    test::TestWorld w;
    GameObject& chain = w->createObject("Waypoints");
    // The offset tells world from local positions: C is at x = 2.3 in the world, A at (2.3, 0, 3)
    // and B at (-0.5, 0, 3). A rider that used local positions would miss the distances checked
    // below.
    chain.transform().setPosition(Vec3(1, 0, 0));
    // Child order, not name order, is the route.
    const std::pair<const char*, Vec3> points[] = {
        {"C", Vec3(1.3f, 0, 0)}, {"A", Vec3(1.3f, 0, 3)}, {"B", Vec3(-1.5f, 0, 3)}};
    std::vector<GameObject*> waypoints;
    for (const auto& [name, local] : points) {
        GameObject& p = w->createObject(name, &chain.transform());
        p.transform().setLocalPosition(local);
        p.addComponent<MeshRenderer>().mesh = "marker";
        p.addComponent<Waypoint>();
        waypoints.push_back(&p);
    }
    GameObject& riderObject = w->createObject("Rider");
    // The test hands the rider no reference to the chain, so it has to find the route by itself.
    auto& rider = riderObject.addComponent<WaypointRider>();
    Ref<GameObject> alive(&riderObject);

    std::vector<int> switchSteps;
    std::vector<float> yaws;
    int steps = 0;
    Vec3 last{0.0f};
    int lastApproached = -1;
    // The route is about 8.1 units long and a step covers 0.06, so some 135 moves suffice. The
    // limit of 1000 only ends the loop if the rider never arrives.
    while (alive && steps < 1000) {
        const Vec3 before = riderObject.transform().position();
        // Position and target are read before the step, because the step may destroy the rider.
        // `last` and `lastApproached` keep them for the checks after the loop.
        const int approaching = rider._targetWaypoint;
        const Vec3 goal = waypoints[static_cast<size_t>(approaching)]->transform().position();
        last = before;
        lastApproached = approaching;
        w->frame(kStep);  // one physics step
        ++steps;
        // Beyond this point the code uses riderObject and rider, plain references that must not be
        // touched once the object is gone.
        if (!alive) break;
        const Vec3 after = riderObject.transform().position();
        yaws.push_back(yawOf(riderObject.transform()));
        if (rider._targetWaypoint != approaching) {
            // Arrived: the step that switches to the next waypoint does not move.
            EXPECT_EQ(rider._targetWaypoint, approaching + 1);
            // Measured from the position before the step: the rider tests for arrival first and
            // moves only if it is not there yet.
            EXPECT_LT(glm::length(goal - before), 0.1f);
            EXPECT_EQ(after, before);
            switchSteps.push_back(steps);
        } else {
            // 3 units per second along the straight line to the waypoint.
            EXPECT_NEAR(glm::length(after - before), 3.0f * kStep, 1e-4f) << "step " << steps;
            // The dot product of two unit vectors is 1 only when they point the same way, so this
            // checks direction apart from distance.
            EXPECT_NEAR(glm::dot(glm::normalize(after - before), glm::normalize(goal - before)), 1.0f, 1e-4f);
            EXPECT_GE(glm::length(goal - before), 0.1f);
        }
    }
    for (GameObject* p : waypoints) EXPECT_FALSE(p->getComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(alive);
    EXPECT_EQ(lastApproached, 2);
    EXPECT_LT(glm::length(waypoints[2]->transform().position() - last), 0.1f);
    // 2.3 units to C: 37 moves bring it within 0.1, the 38th step switches.
    ASSERT_EQ(switchSteps.size(), 2u);
    EXPECT_EQ(switchSteps[0], 38);
    // Each step turns halfway from the current heading towards the direction of travel.
    ASSERT_GE(yaws.size(), 40u);
    // The list starts with the heading after step 1, so index n belongs to step n + 1. From 0
    // towards 90 degrees, halving what is left gives 45, then 67.5, then 78.75.
    EXPECT_NEAR(yaws[0], 45.0f, 0.01f);
    EXPECT_NEAR(yaws[1], 67.5f, 0.01f);
    EXPECT_NEAR(yaws[2], 78.75f, 0.01f);
    // The switching step still turns towards C; the next one turns towards A.
    const float towardsA = std::atan2(0.08f, 3.0f) * kRad2Deg;  // from (2.22, 0, 0) to (2.3, 0, 3)
    EXPECT_NEAR(yaws[37], 90.0f, 0.01f);
    // towardsA is about 1.5 degrees, so halfway from 90 comes to about 45.8.
    EXPECT_NEAR(yaws[38], (90.0f + towardsA) / 2.0f, 0.5f);
}

TEST(GuideLine, RunsFromThePlaneToTheRunningLevelsFinishPoint) {
    test::TestWorld w;
    w->store().setInt("Level", 1);  // the director's set-up makes this the current level
    DidaHandler& director = addDirector(*w);
    GameObject& finish0 = w->createObject("Finish0");
    finish0.transform().setPosition(Vec3(0, 0, 100));
    GameObject& finish1 = w->createObject("Finish1");
    finish1.transform().setPosition(Vec3(50, 20, 300));
    director.mode2levels.resize(2);
    // Level 0 gets a finish point of its own, so a line that ignored the current level would end
    // at the wrong place and fail.
    director.mode2levels[0].FinishPoint = &finish0;
    director.mode2levels[1].FinishPoint = &finish1;
    GameObject& plane = flyer(*w, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 5, 30));
    GameObject& guide = w->createObject("GuideLine");
    auto& line = guide.addComponent<LineRenderer>();
    auto& controller = guide.addComponent<LineRendererController>();
    controller.player = &plane;
    controller.lineRenderer = &line;

    for (int frame = 0; frame < 60; ++frame) {
        // Moving the finish halfway through shows that its position is read every frame and not
        // kept from the start.
        if (frame == 30) finish1.transform().setPosition(Vec3(-40, 10, 250));
        w->frame(kFrame);
        ASSERT_EQ(director.currentLevel, 1);
        // Exact equality holds only if the line is updated after physics has moved the plane in
        // the same frame; otherwise it would trail by one frame.
        EXPECT_EQ(line.getPosition(0), plane.transform().position()) << "frame " << frame;
        EXPECT_EQ(line.getPosition(1), finish1.transform().position()) << "frame " << frame;
    }
    // The test never assigns `target`; the controller fills it in from the level's record.
    EXPECT_TRUE(controller.target == Ref<GameObject>(&finish1));
    // Guards against an empty success: had the plane stood still, the comparisons above would have
    // shown little.
    EXPECT_GT(plane.transform().position().z, 25.0f);
}

TEST(GuideLine, WithoutARecordForTheLevelItSaysSoAndDrawsNothing) {
    test::TestWorld w;
    addDirector(*w);  // no mode 2 records at all
    GameObject& plane = flyer(*w, "Plane", "Player", Vec3(0, 0, 0), Vec3(0, 0, 30));
    GameObject& guide = w->createObject("GuideLine");
    auto& line = guide.addComponent<LineRenderer>();
    auto& controller = guide.addComponent<LineRendererController>();
    controller.player = &plane;
    controller.lineRenderer = &line;
    w.run(0.5);
    // Half a second is about 30 frames, yet the error is expected once, not once per frame.
    EXPECT_EQ(w.log->count("has no mode 2 record", LogLevel::Error), 1);
    // The plane is about 15 units along z by now, so a point still at the origin was not written
    // from its position.
    EXPECT_EQ(line.getPosition(0), Vec3(0.0f));
}

TEST(LineRenderer, MovesItsPointsWithoutAllocatingAndRefusesOthers) {
    test::TestWorld w;
    auto& line = w->createObject("Line").addComponent<LineRenderer>();
    line.setPosition(0, Vec3(1, 2, 3));
    line.setPosition(1, Vec3(4, 5, 6));
    // Counting starts after both points have been set once, so only the repeated moves are
    // measured.
    const long long before = heapAllocations();
    for (int i = 0; i < 100; ++i) {
        line.setPosition(0, Vec3(float(i), 0, 0));
        line.setPosition(1, Vec3(0, float(i), 0));
    }
    EXPECT_EQ(heapAllocations() - before, 0);
    EXPECT_EQ(line.getPosition(0), Vec3(99, 0, 0));
    EXPECT_EQ(line.getPosition(1), Vec3(0, 99, 0));
    // Valid indices are 0 and 1. The refused calls come after the allocation check, so whatever
    // their error lines cost is not counted there. Reading index 2 gives a zero vector.
    line.setPosition(2, Vec3(7));
    line.setPosition(-1, Vec3(7));
    EXPECT_EQ(w.log->count("is outside its 2 points", LogLevel::Error), 2);
    EXPECT_EQ(line.getPosition(1), Vec3(0, 99, 0));
    EXPECT_EQ(line.getPosition(2), Vec3(0.0f));
}

// Each trigger compares one tag, exactly; built by its registered name with empty references.
struct TagCase {
    const char* type;
    const char* tag;
    bool reacts;
};

class TagMatch : public testing::TestWithParam<TagCase> {};

TEST_P(TagMatch, OnlyTheExactTagSetsATriggerOff) {
    const TagCase c = GetParam();
    const std::string type = c.type;
    test::TestWorld w;
    DidaHandler& director = addDirector(*w);
    const TypeInfo* info = TypeRegistry::global().find(type);
    ASSERT_TRUE(info);
    // The wrong-way check rides on the plane and looks at the zones' tags.
    const bool onPlane = type == "WrongSideDetected";
    GameObject& zone = volume(*w, "Zone", Vec3(0, 0, 5), Vec3(4, 4, 1));
    // The tag under test goes on whichever object the trigger inspects: the visitor for the four
    // triggers that sit on the zone, the zone for the one that rides on the plane.
    GameObject& visitor = flyer(*w, "Visitor", onPlane ? "Player" : c.tag, Vec3(0), Vec3(0, 0, 20));
    if (onPlane) zone.setTag(c.tag);
    Component& trigger = (onPlane ? visitor : zone).addComponent(*info);
    // The touch comes at about 0.18 s. One second is also less than the ten-second closing of the
    // warning, so that call is still pending when isInvoking asks for it.
    w.run(1.0);

    // Each type leaves a different trace, so each is checked in its own way. `trigger` is used for
    // the wrong-way check alone, because a collected balloon is destroyed together with its
    // component.
    bool reacted = false;
    if (type == "CheckPointController") reacted = director.levelwiseCheckpoint_Counter == 1;
    if (type == "BaloonPickup") reacted = w->store().getInt("Baloon", 0) == 1;
    if (type == "TargetCount") reacted = director.TargetKill == 1;
    if (type == "WaterTrigger") reacted = w->time().timeScale == 0.5f;
    if (type == "WrongSideDetected") reacted = trigger.isInvoking("waitforclose");
    EXPECT_EQ(reacted, c.reacts);
    // An empty text is found in any line, so this demands that no error at all was logged, even
    // though the trigger's references were left empty.
    EXPECT_EQ(w.log->count("", LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Triggers, TagMatch,
                         testing::Values(TagCase{"CheckPointController", "Player", true},
                                         TagCase{"CheckPointController", "player", false},
                                         TagCase{"BaloonPickup", "Player", true},
                                         TagCase{"BaloonPickup", "Bullet", false},
                                         TagCase{"TargetCount", "Bullet", true},
                                         TagCase{"TargetCount", "bullet", false},
                                         TagCase{"WaterTrigger", "Player", true},
                                         TagCase{"WaterTrigger", "Untagged", false},
                                         TagCase{"WrongSideDetected", "wrongway", true},
                                         TagCase{"WrongSideDetected", "Wrongway", false}),
                         [](const testing::TestParamInfo<TagCase>& info) {
                             // Type and tag together make the name unique; tags that differ only
                             // in case, such as "Player" and "player", still give different names.
                             std::string name = std::string(info.param.type) + "_" + info.param.tag;
                             return name;
                         });

}  // namespace
}  // namespace sky
