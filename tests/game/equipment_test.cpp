// The scene equipment: the follow camera, path movers, cut-scenes, effects, the plane's
// gun with real bullets through real trigger volumes, and the mini-map.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/physics/physics_components.h"
#include "engine/scene_loader.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/scene_manager.h"
#include "game/equipment/auto_cam.h"
#include "game/equipment/cut_scene_player.h"
#include "game/equipment/effect.h"
#include "game/equipment/equipment_types.h"
#include "game/equipment/mini_map.h"
#include "game/equipment/path_mover.h"
#include "game/equipment/plane_gun.h"
#include "game/game_types.h"
#include "game/gameplay/plane_explosion_controller.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Builds small worlds in code, or scene files in a temporary folder, lets frames pass and compares
// the outcome with figures worked out by hand. Two helper components make events visible: one
// counts the calls a cut-scene makes at its end, the other records the tags of what enters a
// trigger. Time moves either in frames of exactly one physics step, where distances are counted in
// steps, or in seconds through run(), where durations matter. The helper types have to be
// registered before a scene file can name them.
class EndCounter : public Component {
public:
    int calls = 0;
    void Count() { ++calls; }
};

// Records one tag per entry, so a list with a single "Bullet" proves one entry, while a second
// contact would show as a second tag.
class HitLog : public Component {
public:
    std::vector<std::string> tags;

protected:
    void onTriggerEnter(Collider& other) override { tags.push_back(other.gameObject().tag()); }
};

// The static object below registers the types before main() runs. The name given to op() is what a
// scene file writes after the dot, as in "EquipmentEndCounter.Count".
struct Registered {
    Registered() {
        registerGameTypes();
        registerEquipmentTypes();
        TypeRegistry::global().add<EndCounter>("EquipmentEndCounter").op("Count", &EndCounter::Count);
        TypeRegistry::global().add<HitLog>("EquipmentHitLog");
    }
} registered;

// A drawn frame, shorter than the physics step of 0.02 s, so frames and physics steps do not pair
// up one to one. Tests that count steps use steps() instead.
constexpr float kFrame = 1.0f / 60.0f;

struct Equipment : testing::Test {
    test::TestWorld w;
    GameObject& make(const std::string& name, Vec3 at = Vec3(0.0f), Transform* parent = nullptr) {
        GameObject& o = w->createObject(name, parent);
        o.transform().setPosition(at);
        return o;
    }
    // The points become children of the route in the order given, which is the order a PathMover
    // visits them.
    GameObject& route(const std::vector<Vec3>& points) {
        GameObject& r = make("Route");
        for (size_t i = 0; i < points.size(); ++i) make("P" + std::to_string(i), points[i], &r.transform());
        return r;
    }
    // Frames of one physics step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) w->frame(Time::kFixedDeltaTime);
    }
    // Looks only at the world's roots, so a bullet parented to the plane would not be counted.
    // Destroyed bullets are skipped because they can still be listed.
    std::vector<GameObject*> bullets() const {
        std::vector<GameObject*> out;
        for (GameObject* o : w.world->roots())
            if (o->name() == "Bullet" && !o->destroyed()) out.push_back(o);
        return out;
    }
};

// Compares the straight-line distance, not each axis by itself, and a gap equal to the tolerance
// passes.
void expectNear(const Vec3& got, const Vec3& want, float tolerance) {
    EXPECT_LE(glm::length(got - want), tolerance) << "got (" << got.x << ", " << got.y << ", " << got.z
                                                  << ") want (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// ---- AutoCam ----------------------------------------------------------------------------

TEST_F(Equipment, AutoCamSnapsToANewTargetThenEasesAfterIt) {
    GameObject& plane = make("Plane", Vec3(100, 50, 0));
    plane.transform().setRotation(eulerDegrees(Vec3(0, 90, 0)));  // nose along +x
    // Starts far from its place behind the plane, so easing instead of snapping in the first frame
    // would be plain to see.
    GameObject& rig = make("Rig", Vec3(-500, 0, 0));
    auto& cam = rig.addComponent<AutoCam>();
    cam.target = &plane;
    w->frame(kFrame);
    // Behind and above, in the plane's frame, looking at it.
    expectNear(rig.transform().position(), Vec3(84, 55, 0), 1e-3f);
    // The camera sits 16 m behind and 5 m above. With the nose along +x that is 100 - 16 = 84 and
    // 50 + 5 = 55, so the line to the plane is (16, -5, 0).
    expectNear(rig.transform().forward(), glm::normalize(Vec3(16, -5, 0)), 1e-3f);

    plane.transform().setPosition(Vec3(140, 50, 0));
    const Vec3 goal(124, 55, 0);
    float gap = glm::length(rig.transform().position() - goal);
    // Fifteen frames are a quarter of a second, and the gap has to shrink in each one.
    for (int i = 0; i < 15; ++i) {
        w->frame(kFrame);
        const float now = glm::length(rig.transform().position() - goal);
        EXPECT_LT(now, gap);
        gap = now;
    }
    // The gap starts at 40 m, so about 14.7 m should remain; a camera that jumped would leave
    // none.
    EXPECT_GT(gap, 10.0f);  // eased, not jumped: e^(-4 * 0.25) of 40 is left
    w.run(3.0);
    expectNear(rig.transform().position(), goal, 0.05f);
    EXPECT_GT(glm::dot(rig.transform().forward(), glm::normalize(plane.transform().position() - goal)), 0.999f);

    // A teleport and a new target are both jumped to.
    plane.transform().setPosition(Vec3(2000, 50, 0));
    w->frame(kFrame);
    // A move of 40 m was eased, while this one of 1860 m is jumped in a single frame: 2000 - 16 =
    // 1984.
    expectNear(rig.transform().position(), Vec3(1984, 55, 0), 1e-3f);
    GameObject& other = make("Other", Vec3(1900, 0, 0));
    cam.SetTarget(&other.transform());
    w->frame(kFrame);
    // The new target is unrotated with its nose along +z, so the 16 m now come off z instead of x.
    expectNear(rig.transform().position(), Vec3(1900, 5, -16), 1e-3f);
}

// Runs the same half second in 15, 30 and 72 frames and expects the same end. Exponential easing
// allows this, since its factors multiply to the same total however the time is split; a fixed
// share per frame would not.
TEST(AutoCamRates, EasesAlikeAtAnyFrameRate) {
    std::vector<Vec3> positions;
    std::vector<Vec3> forwards;
    for (float fps : {30.0f, 60.0f, 144.0f}) {
        test::TestWorld w;
        GameObject& plane = w->createObject("Plane");
        GameObject& rig = w->createObject("Rig");
        auto& cam = rig.addComponent<AutoCam>();
        cam.SetTarget(&plane.transform());
        // This frame uses up the snap to the new target, so what follows measures only the easing.
        w->frame(1.0f / fps);
        plane.transform().setPosition(Vec3(30, 10, 60));
        plane.transform().setRotation(eulerDegrees(Vec3(0, 45, 0)));
        w.run(0.5, 1.0f / fps);
        positions.push_back(rig.transform().position());
        forwards.push_back(rig.transform().forward());
    }
    for (size_t i = 1; i < positions.size(); ++i) {
        expectNear(positions[i], positions[0], 1e-2f);
        expectNear(forwards[i], forwards[0], 2e-2f);
    }
}

// A solid wall between the target and the rig's place: the rig stands in front of it, on the
// target's side, eased or snapped; and it never goes below its lowest height.
TEST_F(Equipment, AutoCamStaysOutOfSolidsAndAboveItsLowestHeight) {
    GameObject& plane = make("Plane", Vec3(0, 50, 0));  // nose along +z: the rig's place is 16 behind
    GameObject& wall = make("Wall", Vec3(0, 50, -8));
    wall.addComponent<BoxCollider>().size = Vec3(40, 40, 2);  // from z -9 to -7
    GameObject& ghost = make("Gate", Vec3(0, 50, -4));
    auto& gate = ghost.addComponent<BoxCollider>();
    gate.size = Vec3(40, 40, 1);
    gate.isTrigger = true;  // a trigger is no surface
    w.run(0.1);  // the colliders are in the physics world
    GameObject& rig = make("Rig");
    auto& cam = rig.addComponent<AutoCam>();
    cam.clearance = 1.0f;
    cam.SetTarget(&plane.transform());
    w->frame(kFrame);
    EXPECT_NEAR(rig.transform().position().z, -6.0f, 0.05f);  // the wall's face at -7, less the clearance
    w.run(1.0);
    EXPECT_GT(rig.transform().position().z, -7.0f);

    wall.setActive(false);
    w.run(3.0);
    EXPECT_NEAR(rig.transform().position().z, -16.0f, 0.1f);  // back where it follows from

    cam.minHeight = 60.0f;
    w.run(3.0);
    EXPECT_GE(rig.transform().position().y, 61.0f - 1e-3f);
}

// In a steady right turn the look point leads to the right of the target; flying straight
// it comes back; a turn to the left leads left.
TEST_F(Equipment, AutoCamLeadsIntoTurns) {
    GameObject& plane = make("Plane", Vec3(0, 50, 0));
    GameObject& rig = make("Rig");
    auto& cam = rig.addComponent<AutoCam>();
    cam.lookAhead = 15.0f;
    cam.maxLookAhead = 8.0f;
    cam.SetTarget(&plane.transform());
    w->frame(kFrame);
    auto fly = [&](float turnDegreesPerSecond, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            Transform& p = plane.transform();
            p.setRotation(eulerDegrees(Vec3(0, turnDegreesPerSecond * kFrame, 0)) * p.rotation());
            p.setPosition(p.position() + p.forward() * (60.0f * kFrame));
            w->frame(kFrame);
        }
    };
    auto sideways = [&] { return glm::dot(cam.lead(), plane.transform().right()); };
    fly(0.0f, 1.0);
    EXPECT_NEAR(glm::length(cam.lead()), 0.0f, 1e-3f);
    fly(20.0f, 3.0);  // 0.35 rad/s: a lead of 5.2 m, eased in
    EXPECT_GT(sideways(), 3.0f);
    EXPECT_LE(glm::length(cam.lead()), 8.0f + 1e-3f);
    // The camera looks to the right of the plane, into the turn.
    const Vec3 toPlane = glm::normalize(plane.transform().position() - rig.transform().position());
    EXPECT_GT(glm::dot(glm::cross(toPlane, rig.transform().forward()), Vec3(0, 1, 0)), 0.0f);
    fly(0.0f, 3.0);
    EXPECT_LT(std::abs(sideways()), 0.2f);
    fly(-60.0f, 3.0);  // fast: held at the most
    EXPECT_NEAR(sideways(), -8.0f, 0.5f);
}

// ---- PathMover --------------------------------------------------------------------------

struct MoverCase {
    const char* label;
    bool body;  // a falling, non-kinematic body: the path must hold it
};

class PathMoverCases : public Equipment, public testing::WithParamInterface<MoverCase> {};

TEST_P(PathMoverCases, WaitsUntilEnabledThenVisitsEachPointInOrderAndStops) {
    const std::vector<Vec3> points{{0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
    GameObject& r = route(points);
    GameObject& cart = make("Cart");
    // Null in the plain case; the body checks further down depend on it.
    RigidBody* body = GetParam().body ? &cart.addComponent<RigidBody>() : nullptr;
    auto& mover = cart.addComponent<PathMover>();
    mover.path = &r;
    mover.setEnabled(false);  // as a scene leaves it
    if (body) body->setUseGravity(false);  // it waits in place; gravity comes on with the path
    // Ten steps would cover 5 m if a disabled mover still moved.
    steps(10);
    expectNear(cart.transform().position(), Vec3(0.0f), 1e-6f);

    mover.setEnabled(true);
    if (body) body->setUseGravity(true);
    // 0.5 m per physics step: each point is 20 steps after the one before.
    std::vector<int> reachedAt(points.size(), -1);
    int step = 0;
    // Ends when the mover switches itself off at the last point; the cap of 200 keeps a mover that
    // does not stop from hanging the test.
    for (; step < 200 && mover.enabled(); ++step) {
        steps(1);
        // Notes only the first step that comes within 1 cm of a point; -1 stays for a point that
        // was missed.
        for (size_t p = 0; p < points.size(); ++p)
            if (reachedAt[p] < 0 && glm::length(cart.transform().position() - points[p]) < 0.01f)
                reachedAt[p] = step + 1;
        // Step 30 is halfway along the second leg, which runs from (0, 0, 10) to (10, 0, 10), so
        // the cart must face +x.
        if (step + 1 == 30) {
            EXPECT_GT(cart.transform().forward().x, 0.999f);  // along the second leg
        }
        // Height is checked only while the mover holds the cart. In the step that ends the path a
        // body is already released and begins to fall.
        if (mover.enabled()) {
            EXPECT_LT(std::abs(cart.transform().position().y), 1e-4f);
        }
    }
    // Each leg is 10 m, which at 0.5 m a step makes 20 steps. Meeting the points at 20, 40 and 60
    // also proves that no step is lost at a corner.
    EXPECT_EQ(reachedAt, (std::vector<int>{20, 40, 60}));
    EXPECT_FALSE(mover.enabled());
    EXPECT_LT(cart.transform().forward().z, -0.999f);  // faced down the last leg
    if (body) {
        // Handed back as it was, at rest, to fall from the last point in this step's physics.
        EXPECT_FALSE(body->isKinematic);
        // One step of free fall is 9.81 * 0.02 * 0.02, about 4 mm, at a speed of 0.196 m/s. Speed
        // left over from the path would break the velocity check.
        expectNear(cart.transform().position(), points.back(), 9.81f * 0.02f * 0.02f + 1e-5f);
        expectNear(body->velocity(), Vec3(0, -9.81f * 0.02f, 0), 1e-4f);
    } else {
        expectNear(cart.transform().position(), points.back(), 1e-4f);
        steps(50);
        expectNear(cart.transform().position(), points.back(), 1e-6f);
    }
    // Enabled again, it sets out for the first point anew.
    mover.setEnabled(true);
    // The last point is about 14.1 m from the first, and ten steps take off 5 m.
    const float before = glm::length(cart.transform().position() - points[0]);
    steps(10);
    EXPECT_EQ(mover.nextPoint(), 0);
    EXPECT_NEAR(glm::length(cart.transform().position() - points[0]), before - 5.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Equipment, PathMoverCases,
                         testing::Values(MoverCase{"Plain", false}, MoverCase{"FallingBody", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Equipment, LoopingPathMoverStartsOverAndAnEmptyPathIsReportedOnce) {
    GameObject& r = route({{0, 0, 10}, {0, 0, 20}});
    GameObject& cart = make("Cart");
    auto& mover = cart.addComponent<PathMover>();
    mover.path = &r;
    mover.loop = true;
    steps(50);  // 25 m: out to 20, back 5 towards the first point
    EXPECT_TRUE(mover.enabled());
    EXPECT_EQ(mover.nextPoint(), 0);
    // From the start at z = 0 the cart covers 10 m to each point in turn, then 5 m back: 20 - 5 =
    // 15.
    expectNear(cart.transform().position(), Vec3(0, 0, 15), 1e-3f);
    EXPECT_LT(cart.transform().forward().z, -0.999f);

    GameObject& idle = make("Idle");
    idle.addComponent<PathMover>().path = &make("Bare");
    // Many steps with a bare path must still give a single error line, not one per step.
    steps(25);
    EXPECT_EQ(w.log->count("path 'Bare' has no points", LogLevel::Error), 1);
}

// ---- CutScenePlayer ---------------------------------------------------------------------

struct ContentFolder {
    // Each instance gets a folder of its own with a build list naming "main", and removes it all
    // at the end, so it has to outlive the world that reads from it.
    ContentFolder() : dir(test::freshTempDir("equipment")) {
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "build_list.json") << R"(["main"])";
    }
    ~ContentFolder() { std::filesystem::remove_all(dir); }
    // Writing the same name again replaces the earlier text; the loop over broken scenes relies on
    // that.
    std::filesystem::path scene(const std::string& name, const std::string& text) const {
        auto file = dir / "scenes" / (name + ".json");
        std::ofstream(file) << text;
        return file;
    }
    std::filesystem::path dir;
};

// Wraps the JSON of one component in a whole scene. Intro starts inactive, so nothing plays until
// a test switches it on, and the track and the end event find Prop and Counter by name.
std::string cutSceneFile(const std::string& player) {
    return R"({"objects": [
        {"name": "Counter", "components": [{"type": "EquipmentEndCounter"}]},
        {"name": "Prop"},
        {"name": "Intro", "active": false, "components": [)" + player + "]}]}";
}

TEST(CutScene, PlaysItsTracksThenCallsItsEndOnceHeldByPauseStoppedBySwitchingOff) {
    ContentFolder content;
    content.scene("main", cutSceneFile(R"({"type": "CutScenePlayer", "length": 2,
        "tracks": [{"object": "Prop", "from": [0, 0, 0], "to": [0, 0, 100]}],
        "onEnd": [{"target": "Counter", "call": "EquipmentEndCounter.Count"}]})"));
    test::TestWorld w(content.dir);
    ASSERT_TRUE(w->scenes().loadScene("main"));
    GameObject& intro = *w->find("Intro");
    Transform& prop = w->find("Prop")->transform();
    auto& counter = *w->find("Counter")->getComponent<EndCounter>();
    w.run(0.5);
    EXPECT_EQ(counter.calls, 0);

    intro.setActive(true);
    w.run(1.0);
    // Half of the two seconds is half of the 100 m. The metre of tolerance covers a frame more or
    // less, which is worth about 0.83 m.
    EXPECT_NEAR(prop.position().z, 50.0f, 1.0f);
    w->time().timeScale = 0.0f;
    // Five seconds of pause is more than the second still to play, so a cut-scene on unscaled time
    // would end here.
    w.run(5.0);
    EXPECT_NEAR(prop.position().z, 50.0f, 1.0f);
    EXPECT_EQ(counter.calls, 0);
    w->time().timeScale = 1.0f;
    w.run(1.1);
    EXPECT_EQ(counter.calls, 1);
    // An exact match: the last frame runs past the end, but the track stops at its "to" point.
    EXPECT_EQ(prop.position(), Vec3(0, 0, 100));
    w.run(3.0);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(w.log->count("cut-scene Intro ended"), 1);

    // Live again it starts over; switched off half-way, it ends without its event.
    intro.setActive(false);
    intro.setActive(true);
    // No frame has run since the switch, so the track is put at its start by the activation
    // itself.
    EXPECT_EQ(prop.position(), Vec3(0, 0, 0));
    w.run(1.0);
    intro.setActive(false);
    w.run(3.0);
    EXPECT_EQ(counter.calls, 1);
    // Switching off leaves the prop where it was, neither back at the start nor moved on to the
    // end.
    EXPECT_NEAR(prop.position().z, 50.0f, 1.0f);
    intro.setActive(true);
    // Had the second played before the switch-off been kept, the end would fall within these 1.9
    // s. The full two seconds are counted again and pass only in the next 0.2.
    w.run(1.9);
    EXPECT_EQ(counter.calls, 1);
    w.run(0.2);
    EXPECT_EQ(counter.calls, 2);
}

// The player is the JSON of the component, and the message is a part of the text the loader must
// report for it.
struct BrokenCutScene {
    const char* label;
    const char* player;
    const char* message;
};

TEST(CutScene, BrokenTracksAreReportedClearly) {
    registerEquipmentTypes();
    const BrokenCutScene cases[] = {
        {"missing end", R"({"type": "CutScenePlayer", "tracks": [{"object": "Prop", "from": [0, 0, 0]}]})",
         "track needs \"to\""},
        {"unknown object", R"({"type": "CutScenePlayer", "tracks": [{"object": "Nowhere", "from": [0, 0, 0], "to": [1, 1, 1]}]})",
         "'Nowhere' names no object"},
        {"short vector", R"({"type": "CutScenePlayer", "tracks": [{"object": "Prop", "from": [0, 0], "to": [1, 1, 1]}]})",
         "array of 3 numbers"},
        {"unknown key", R"({"type": "CutScenePlayer", "tracks": [{"object": "Prop", "from": [0, 0, 0], "to": [1, 1, 1], "speed": 3}]})",
         "unknown key 'speed'"},
        {"not an object", R"({"type": "CutScenePlayer", "tracks": ["Prop"]})", "track {"},
        {"negative length", R"({"type": "CutScenePlayer", "length": -1})", "must be a number, 0 or more"},
    };
    ContentFolder content;
    for (const auto& c : cases) {
        auto file = content.scene("broken", cutSceneFile(c.player));
        auto problems = SceneLoader::check(file, content.dir);
        // Exactly one problem: a bad track must not set off further reports.
        ASSERT_EQ(problems.size(), 1u) << c.label;
        EXPECT_NE(problems[0].text().find(c.message), std::string::npos) << c.label << ": " << problems[0].text();
        // The report has to name the object that carries the player, not the one the track points
        // to.
        EXPECT_EQ(problems[0].objectPath, "Intro") << c.label;
    }
}

// ---- Effect -----------------------------------------------------------------------------

TEST_F(Equipment, EffectHidesAfterItsLifetimeAndCountsAfreshWhenShownAgain) {
    GameObject& blast = make("Blast");
    blast.addComponent<Effect>().lifetime = 1.0f;
    GameObject& banner = make("Banner");
    banner.addComponent<Effect>();  // no lifetime: stays
    w.run(0.9);
    EXPECT_TRUE(blast.activeSelf());
    // With time stopped, two seconds pass without using up the lifetime; 0.9 + 0.2 s of running
    // time then exceed the one second.
    w->time().timeScale = 0.0f;
    w.run(2.0);
    EXPECT_TRUE(blast.activeSelf());
    w->time().timeScale = 1.0f;
    w.run(0.2);
    EXPECT_FALSE(blast.activeSelf());

    blast.setActive(true);
    // Another 0.9 s from zero keeps it visible, whereas a clock that went on from before would
    // hide it at once.
    w.run(0.9);
    EXPECT_TRUE(blast.activeSelf());
    w.run(0.2);
    EXPECT_FALSE(blast.activeSelf());
    EXPECT_TRUE(banner.activeSelf());
}

// ---- PlaneGun ---------------------------------------------------------------------------

TEST_F(Equipment, GunShootsTaggedBulletsAtItsIntervalWithThePlanesVelocity) {
    GameObject& plane = make("Plane", Vec3(10, 20, 30));
    plane.transform().setRotation(eulerDegrees(Vec3(0, 90, 0)));  // nose along +x
    auto& body = plane.addComponent<RigidBody>();
    body.useGravity = false;
    body.setVelocity(Vec3(0, 0, 50));
    auto& gun = plane.addComponent<PlaneGun>();

    gun.StartFiring();
    gun.StartFiring();  // a second press while held changes nothing
    // No frame has run yet, so the first shot comes from the press itself and the second press
    // adds none.
    ASSERT_EQ(bullets().size(), 1u);
    GameObject& first = *bullets()[0];
    // The muzzle is 8 m ahead along the nose, here +x: 10 + 8 = 18.
    expectNear(first.transform().position(), Vec3(18, 20, 30), 1e-4f);
    EXPECT_EQ(first.tag(), "Bullet");
    auto* sphere = first.getComponent<SphereCollider>();
    ASSERT_TRUE(sphere);
    // The bullet is solid and the targets are the triggers, so the entry is reported on the
    // target's side.
    EXPECT_FALSE(sphere->isTrigger);
    EXPECT_FLOAT_EQ(sphere->radius, 1.5f);
    auto* bulletBody = first.getComponent<RigidBody>();
    ASSERT_TRUE(bulletBody);
    EXPECT_FALSE(bulletBody->useGravity);

    w.run(1.0);  // shots at 0, 0.15, ... 0.9
    auto shot = bullets();
    // The shots fall at 0, 0.15, 0.30, 0.45, 0.60, 0.75 and 0.90 s; the next would be at 1.05.
    ASSERT_EQ(shot.size(), 7u);
    for (GameObject* b : shot) {
        EXPECT_EQ(b->tag(), "Bullet");
        // The bullet's own 250 m/s go along the nose, and the plane's 50 m/s sideways are added to
        // them.
        expectNear(b->getComponent<RigidBody>()->velocity(), Vec3(250, 0, 50), 1e-3f);
    }
    // Released, it stops; paused, it holds.
    gun.StopFiring();
    w.run(0.5);
    EXPECT_EQ(bullets().size(), 7u);
    gun.StartFiring();
    w->time().timeScale = 0.0f;
    w.run(1.0);
    // The press fires one shot even while paused, which makes eight, but the interval does not
    // run, so no more follow.
    EXPECT_EQ(bullets().size(), 8u);
    gun.StopFiring();
    w->time().timeScale = 1.0f;
    // Each lives two seconds: the first goes at 2 s, the last (at 1.5 s) at 3.5 s.
    w.run(0.6);
    // The clock is at 2.1 s of game time. The shot from 0 s is gone, and the one from 0.15 s lasts
    // until 2.15, so seven of the eight remain.
    EXPECT_EQ(bullets().size(), 7u);
    w.run(1.5);
    EXPECT_TRUE(bullets().empty());
}

TEST_F(Equipment, BulletsTriggerTargetsThickerThanAStepLessTheirDiameter) {
    GameObject& plane = make("Plane");
    plane.addComponent<RigidBody>().useGravity = false;
    // The plane's own trigger volume reaches past the muzzle, and it reacts to what it touches.
    auto& hull = plane.addComponent<BoxCollider>();
    hull.isTrigger = true;
    // Reaches 10 m ahead of the centre while the muzzle is at 8 m, so each bullet starts inside
    // the plane's own trigger.
    hull.size = Vec3(12, 4, 20);
    plane.addComponent<PlaneExplosionController>();
    auto& gun = plane.addComponent<PlaneGun>();
    w->frame(kFrame);

    // 2.2 m deep targets at every phase of the 5 m step along the line of fire.
    std::vector<HitLog*> logs;
    for (int k = 0; k < 6; ++k) {
        // A bullet covers 250 * 0.02 = 5 m a step. Spacing of 7.3 m shifts each target 2.3 m
        // further within that step, so the six are met at different phases.
        GameObject& target = make("Target" + std::to_string(k), Vec3(0, 0, 60 + 7.3f * float(k)));
        auto& box = target.addComponent<BoxCollider>();
        box.isTrigger = true;
        // Depth plus the bullet's diameter is 2.2 + 3 = 5.2 m, just over one step, so at least one
        // step finds the two overlapping. A thinner target or a smaller bullet could be jumped
        // over.
        box.size = Vec3(4, 4, 2.2f);
        logs.push_back(&target.addComponent<HitLog>());
    }
    gun.Fire();
    w.run(1.0);
    // One shot goes through all six targets, and each sees it enter exactly once.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(logs[size_t(k)]->tags, std::vector<std::string>{"Bullet"}) << "target " << k;
    // The plane's controller must not take its own bullet for a hit.
    EXPECT_EQ(w.log->count("blast"), 0);
    EXPECT_TRUE(plane.activeInHierarchy());
}

// ---- MiniMap ----------------------------------------------------------------------------

struct MapCase {
    Vec3 at;
    Vec2 worldMin, worldMax;
    Vec2 marker;
};

TEST_F(Equipment, MiniMapMapsXAndZIntoTheUnitSquareClampedAtItsEdges) {
    // Each axis is (position - min) / (max - min), then held to 0..1. For x = 1000 that is 3000 /
    // 4000 = 0.75, and for z = 80 on a map 50 deep it is 1.6, held at 1. Height plays no part, as
    // the first case with y = 300 shows.
    const MapCase cases[] = {
        {{0, 300, 0}, {-2000, -2000}, {2000, 2000}, {0.5f, 0.5f}},
        {{1000, 0, -1000}, {-2000, -2000}, {2000, 2000}, {0.75f, 0.25f}},
        {{5000, 0, -9000}, {-2000, -2000}, {2000, 2000}, {1.0f, 0.0f}},
        {{25, 0, 80}, {0, 0}, {100, 50}, {0.25f, 1.0f}},
        {{-10, 0, 10}, {0, 0}, {100, 50}, {0.0f, 0.2f}},
    };
    GameObject& plane = make("Plane");
    auto& map = make("Map").addComponent<MiniMap>();
    map.target = &plane;
    // The marker on the map's face sits where the plane is.
    GameObject& marker = make("Marker", Vec3(0.0f), &map.gameObject().transform());
    auto& dot = marker.addComponent<UiRect>();
    map.marker = &marker;
    for (const MapCase& c : cases) {
        map.worldMin = c.worldMin;
        map.worldMax = c.worldMax;
        plane.transform().setPosition(c.at);
        w->frame(kFrame);
        EXPECT_NEAR(map.markerPosition().x, c.marker.x, 1e-5f) << c.at.x << ", " << c.at.z;
        EXPECT_NEAR(map.markerPosition().y, c.marker.y, 1e-5f) << c.at.x << ", " << c.at.z;
        // Both anchors lie on the same point, so the marker is pinned there and does not stretch
        // with the map.
        EXPECT_EQ(dot.anchorMin, map.markerPosition());
        EXPECT_EQ(dot.anchorMax, map.markerPosition());
    }
    // Without a target the marker stays where it was.
    map.target = nullptr;
    w->frame(kFrame);
    // The last case left 0.2 here; a lost target must not send the marker back to a corner or the
    // middle.
    EXPECT_NEAR(map.markerPosition().y, 0.2f, 1e-5f);

    auto& flat = make("Flat").addComponent<MiniMap>();
    // With y turned round the map has no positive depth to divide by. The error is expected once,
    // after a single frame.
    flat.worldMax = Vec2(2000, -2000);
    w->frame(kFrame);
    EXPECT_EQ(w.log->count("worldMax must be greater than worldMin", LogLevel::Error), 1);
}

// The marks: each live gate on a ring and each live finish on a star, from the pool in
// order, the rest of the pool hidden; the marker turns with the heading; fitting frames the
// live marks and the target, square, once.
TEST_F(Equipment, MiniMapShowsTheLiveGatesAndFinishAndTheHeading) {
    GameObject& plane = make("Plane", Vec3(0, 100, 0));
    GameObject& map = make("Map");
    map.addComponent<UiRect>();
    auto& mm = map.addComponent<MiniMap>();
    mm.target = &plane;
    GameObject& marker = make("Marker", Vec3(0.0f), &map.transform());
    marker.addComponent<UiRect>();
    auto& arrow = marker.addComponent<Image>();
    mm.marker = &marker;
    GameObject& g1 = make("G1", Vec3(100, 100, 0));
    GameObject& g2 = make("G2", Vec3(100, 100, 200));
    GameObject& off = make("G3", Vec3(-500, 100, -500));
    off.setActive(false);  // another level's gate
    GameObject& finish = make("F", Vec3(0, 100, 200));
    mm.gates = {&g1, &off, &g2};
    mm.finishes = {&finish};
    std::vector<GameObject*> icons;
    for (int i = 0; i < 5; ++i) {
        GameObject& icon = make("Icon" + std::to_string(i), Vec3(0.0f), &map.transform());
        icon.addComponent<UiRect>();
        icon.addComponent<Image>();
        icons.push_back(&icon);
        mm.icons.push_back(&icon);
    }
    mm.fitToMarks = true;
    mm.margin = 0.0f;
    plane.transform().setRotation(eulerDegrees(Vec3(0, 90, 0)));  // heading east, +x
    w->frame(kFrame);

    // Framed on x 0..100 and z 0..200: a square 200 wide about (50, 100).
    expectNear(Vec3(mm.worldMin, 0), Vec3(-50, 0, 0), 1e-3f);
    expectNear(Vec3(mm.worldMax, 0), Vec3(150, 200, 0), 1e-3f);
    const struct {
        GameObject* icon;
        Vec2 at;
        const char* sprite;
    } want[] = {{icons[0], {0.75f, 0.0f}, "ring"}, {icons[1], {0.75f, 1.0f}, "ring"}, {icons[2], {0.25f, 1.0f}, "star"}};
    for (const auto& c : want) {
        SCOPED_TRACE(c.icon->name());
        EXPECT_TRUE(c.icon->activeSelf());
        EXPECT_NEAR(c.icon->getComponent<UiRect>()->anchorMin.x, c.at.x, 1e-4f);
        EXPECT_NEAR(c.icon->getComponent<UiRect>()->anchorMin.y, c.at.y, 1e-4f);
        EXPECT_EQ(c.icon->getComponent<Image>()->sprite, c.sprite);
    }
    EXPECT_FALSE(icons[3]->activeSelf());
    EXPECT_FALSE(icons[4]->activeSelf());
    EXPECT_NEAR(arrow.rotation, -90.0f, 1e-3f);  // east is a quarter turn clockwise from map up
    EXPECT_NEAR(mm.markerPosition().x, 0.25f, 1e-4f);

    // A gate going away frees its icon; the frame stays as fitted.
    g1.setActive(false);
    plane.transform().setRotation(eulerDegrees(Vec3(0, 180, 0)));  // heading south
    w->frame(kFrame);
    EXPECT_EQ(icons[0]->getComponent<Image>()->sprite, "ring");
    EXPECT_EQ(icons[1]->getComponent<Image>()->sprite, "star");
    EXPECT_FALSE(icons[2]->activeSelf());
    expectNear(Vec3(mm.worldMin, 0), Vec3(-50, 0, 0), 1e-3f);
    EXPECT_NEAR(std::abs(arrow.rotation), 180.0f, 1e-3f);
}

// ---- steady frames ----------------------------------------------------------------------

TEST_F(Equipment, ASteadyFrameOfCameraPathAndMapAllocatesNothing) {
    GameObject& r = route({{0, 100, 0}, {200, 100, 0}, {200, 100, 200}, {0, 100, 200}});
    GameObject& plane = make("Plane", Vec3(0, 100, 0));
    plane.addComponent<RigidBody>();
    plane.addComponent<SphereCollider>();
    auto& mover = plane.addComponent<PathMover>();
    mover.path = &r;
    mover.loop = true;
    make("Rig").addComponent<AutoCam>().SetTarget(&plane.transform());
    make("Map").addComponent<MiniMap>().target = &plane;
    // Lets first-time work such as the camera's snap and the growth of buffers finish before
    // frames are counted.
    w.run(2.0);
    const Vec3 before = plane.transform().position();
    for (int i = 0; i < 120; ++i) {
        w->frame(kFrame);
        EXPECT_EQ(w->lastFrameAllocations(), 0) << "frame " << i;
    }
    // Proves the frames were not idle: with a plane standing still, zero allocations would say
    // little.
    EXPECT_GT(glm::length(plane.transform().position() - before), 10.0f);
}

}  // namespace
}  // namespace sky
