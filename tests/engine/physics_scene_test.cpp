// Physics as the game's components meet it: trigger enters reach the components on both
// sides once per overlap, never between colliders of one body; bodies move their objects;
// ray casts skip trigger volumes.
#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

class EnterLog : public Component {
public:
    std::vector<std::string> seen;

protected:
    void onTriggerEnter(Collider& other) override { seen.push_back(other.gameObject().name()); }
};

struct Registered {
    Registered() { TypeRegistry::global().add<EnterLog>("EnterLog"); }
} registered;

struct Scene : testing::Test {
    test::TestWorld w;
    GameObject& box(const std::string& name, Vec3 at, Vec3 size, bool trigger, Transform* parent = nullptr) {
        GameObject& o = w->createObject(name, parent);
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    GameObject& mover(const std::string& name, Vec3 at, Vec3 velocity) {
        GameObject& o = w->createObject(name);
        o.transform().setPosition(at);
        auto& rb = o.addComponent<RigidBody>();
        rb.useGravity = false;
        rb.setVelocity(velocity);
        // The body comes first, so its collider attaches at once.
        auto& c = o.addComponent<SphereCollider>();
        c.radius = 0.5f;
        return o;
    }
};

TEST_F(Scene, EnterReachesBothSidesOnceAndAgainAfterLeaving) {
    GameObject& gate = box("Gate", Vec3(0, 0, 5), Vec3(4, 4, 1), true);
    auto& gateLog = gate.addComponent<EnterLog>();
    GameObject& ball = mover("Ball", Vec3(0, 0, 0), Vec3(0, 0, 10));
    auto& ballLog = ball.addComponent<EnterLog>();
    w.run(1.0);  // through the gate and out
    EXPECT_EQ(gateLog.seen, std::vector<std::string>{"Ball"});
    EXPECT_EQ(ballLog.seen, std::vector<std::string>{"Gate"});
    // Back through it: a new overlap, a new enter.
    ball.getComponent<RigidBody>()->setVelocity(Vec3(0, 0, -10));
    w.run(1.0);
    EXPECT_EQ(gateLog.seen.size(), 2u);
    EXPECT_EQ(ball.transform().position().z, ball.getComponent<RigidBody>()->position().z);
}

TEST_F(Scene, NoEnterBetweenCollidersOfOneBodyNorBetweenStaticOnes) {
    GameObject& plane = mover("Plane", Vec3(0, 0, 0), Vec3(0, 0, 0));
    auto& planeLog = plane.addComponent<EnterLog>();
    // A trigger child of the plane overlaps the plane's own sphere.
    GameObject& wing = box("Wing", Vec3(0, 0, 0), Vec3(3, 1, 1), true, &plane.transform());
    auto& wingLog = wing.addComponent<EnterLog>();
    GameObject& a = box("StaticA", Vec3(10, 0, 0), Vec3(2, 2, 2), true);
    auto& aLog = a.addComponent<EnterLog>();
    box("StaticB", Vec3(10.5f, 0, 0), Vec3(2, 2, 2), false);
    w.run(0.5);
    EXPECT_TRUE(planeLog.seen.empty());
    EXPECT_TRUE(wingLog.seen.empty());
    EXPECT_TRUE(aLog.seen.empty());
    EXPECT_EQ(wing.getComponent<Collider>()->attachedRigidbody(), plane.getComponent<RigidBody>());
}

TEST_F(Scene, ChildColliderEntersReachTheBodysObjectToo) {
    GameObject& plane = mover("Plane", Vec3(0, 0, 0), Vec3(0, 0, 10));
    auto& planeLog = plane.addComponent<EnterLog>();
    GameObject& nose = box("Nose", Vec3(0, 0, 0), Vec3(1, 1, 1), true, &plane.transform());
    auto& noseLog = nose.addComponent<EnterLog>();
    GameObject& wall = box("Wall", Vec3(0, 0, 5), Vec3(10, 10, 0.5f), false);
    auto& wallLog = wall.addComponent<EnterLog>();
    w.run(1.0);
    // The wall is solid, so only the trigger nose pairs with it (the sphere is solid too).
    EXPECT_EQ(noseLog.seen, std::vector<std::string>{"Wall"});
    EXPECT_EQ(planeLog.seen, std::vector<std::string>{"Wall"});
    EXPECT_EQ(wallLog.seen, std::vector<std::string>{"Nose"});
}

TEST_F(Scene, AnObjectSwitchedOffInAnEnterLeavesThePhysicsCleanly) {
    class Collect : public Component {
    protected:
        void onTriggerEnter(Collider& other) override { gameObject().setActive(false); }
    };
    GameObject& coin = box("Coin", Vec3(0, 0, 3), Vec3(1, 1, 1), true);
    coin.addComponent<Collect>();
    GameObject& coin2 = box("Coin2", Vec3(0, 0, 3), Vec3(1, 1, 1), true);
    coin2.addComponent<Collect>();
    mover("Ball", Vec3(0, 0, 0), Vec3(0, 0, 10));
    w.run(1.0);
    EXPECT_FALSE(coin.activeInHierarchy());
    EXPECT_FALSE(coin2.activeInHierarchy());
    coin.setActive(true);  // back in the world, it can be entered again later
    EXPECT_TRUE(coin.getComponent<BoxCollider>()->isActiveAndEnabled());
}

TEST_F(Scene, RayCastsHitTheClosestSolidColliderAndSkipTriggers) {
    box("Trigger", Vec3(0, 5, 0), Vec3(10, 1, 10), true);
    box("Roof", Vec3(0, 3, 0), Vec3(10, 1, 10), false);
    box("Floor", Vec3(0, 0, 0), Vec3(10, 1, 10), false);
    w->frame(0.02f);
    auto hit = w->physics().raycast(Vec3(0, 10, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    EXPECT_EQ(hit->collider->gameObject().name(), "Roof");
    EXPECT_FALSE(w->physics().raycast(Vec3(0, 10, 0), Vec3(0, 1, 0)));
    EXPECT_FALSE(w->physics().raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 5.0f));
    // A moved collider is seen where it now is.
    w->find("Roof")->setActive(false);
    w->frame(0.02f);
    hit = w->physics().raycast(Vec3(0, 10, 0), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Floor");
}

TEST_F(Scene, BodiesFollowGravityDragAndPositionWrites) {
    GameObject& o = w->createObject("Stone");
    auto& rb = o.addComponent<RigidBody>();
    rb.setDrag(0.0f);
    w.run(1.0);  // 50 steps
    // Semi-implicit Euler: v = g t; y = g dt^2 n(n+1)/2.
    EXPECT_NEAR(rb.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(o.transform().position().y, -9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
    // Moving the object moves the body.
    o.transform().setPosition(Vec3(5, 100, 0));
    rb.setVelocity(Vec3(0));
    w->frame(0.02f);
    EXPECT_NEAR(o.transform().position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(o.transform().position().y, 100.0f - 9.81f * 0.02f * 0.02f, 1e-3f);
}

// Before a step the physics scene looks only at what changed: a static collider whose
// object moved, a collider whose fields were set, the colliders below a body that came or
// went. The others are not read again.
TEST_F(Scene, OnlyWhatChangedIsSyncedBeforeAStep) {
    GameObject& layout = w->createObject("Layout");
    for (int i = 0; i < 200; ++i) box("Gate", Vec3(float(i) * 10, 50, 0), Vec3(2, 2, 2), true, &layout.transform());
    GameObject& wall = box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 1), false);
    w->frame(0.02f);
    EXPECT_EQ(w->physics().pendingSyncs(), 0u);
    // A static collider moved by its transform, or under a moved parent, is seen there.
    wall.transform().setPosition(Vec3(0, 0, 8));
    EXPECT_EQ(w->physics().pendingSyncs(), 1u);
    w->frame(0.02f);
    auto hit = w->physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.5f, 1e-4f);
    layout.transform().setPosition(Vec3(0, -50, 0));
    EXPECT_EQ(w->physics().pendingSyncs(), 200u);
    w->frame(0.02f);
    EXPECT_EQ(w->physics().pendingSyncs(), 0u);
    // A field changed through its setter: the wall turns into a trigger ray casts skip.
    wall.getComponent<BoxCollider>()->setTrigger(true);
    w->frame(0.02f);
    hit = w->physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 20.0f);
    EXPECT_TRUE(!hit || hit->collider->gameObject().name() != "Wall");
    // Direct writes of a live collider's fields after fieldsChanged().
    auto& c = *wall.getComponent<BoxCollider>();
    c.isTrigger = false;
    c.size = Vec3(4, 4, 3);
    c.fieldsChanged();
    w->frame(0.02f);
    hit = w->physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
}

// A static collider put under a body moves with it; taken out again, it stays where it is.
TEST_F(Scene, ACollidersBodyFollowsItsParents) {
    GameObject& ball = mover("Ball", Vec3(0, 0, 0), Vec3(0, 0, 10));
    GameObject& probe = box("Probe", Vec3(3, 0, 0), Vec3(1, 1, 1), false);
    w->frame(0.02f);
    EXPECT_EQ(probe.getComponent<Collider>()->attachedRigidbody(), nullptr);
    probe.transform().setParent(&ball.transform());
    w.run(0.5);
    EXPECT_EQ(probe.getComponent<Collider>()->attachedRigidbody(), ball.getComponent<RigidBody>());
    auto hit = w->physics().raycast(Vec3(3, 10, ball.transform().position().z), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Probe");
    // The body goes: its colliders stay behind as static ones.
    ball.getComponent<RigidBody>()->setEnabled(false);
    w->frame(0.02f);
    EXPECT_EQ(probe.getComponent<Collider>()->attachedRigidbody(), nullptr);
    const float z = probe.transform().position().z;
    w.run(0.2);
    hit = w->physics().raycast(Vec3(3, 10, z), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Probe");
}

// The flight model's pattern: every physics step it turns the body through the body.
class TurnThroughTheBody : public Component {
protected:
    void onFixedUpdate() override {
        auto* rb = getComponent<RigidBody>();
        rb->setRotation(glm::normalize(rb->rotation() * glm::angleAxis(0.001f, Vec3(0, 1, 0))));
    }
};

// A teleport of an object with a body holds, however the object got back into the world:
// the body takes the transform's pose before anything reads or writes through it.
TEST_F(Scene, ATeleportOfAnInactiveOrReactivatedBodyHolds) {
    enum class When { WhileInactive, RightAfterReactivation, WhileLive };
    struct Case {
        When when;
        bool turnedThroughTheBody;
    };
    for (Case k : {Case{When::WhileInactive, false}, Case{When::WhileInactive, true},
                   Case{When::RightAfterReactivation, false}, Case{When::RightAfterReactivation, true},
                   Case{When::WhileLive, true}}) {
        test::TestWorld tw;
        World& world = *tw;
        GameObject& plane = world.createObject("Plane");
        auto& rb = plane.addComponent<RigidBody>();
        rb.useGravity = false;
        rb.setVelocity(Vec3(0, 0, 10));
        if (k.turnedThroughTheBody) plane.addComponent<TurnThroughTheBody>();
        tw.run(0.5);
        const Vec3 away(500, 40, -300);
        const Quat facing = glm::angleAxis(1.0f, Vec3(0, 1, 0));
        auto teleport = [&] {
            plane.transform().setPosition(away);
            plane.transform().setRotation(facing);
        };
        if (k.when != When::WhileLive) {
            plane.setActive(false);
            tw.run(0.2);
            if (k.when == When::WhileInactive) teleport();
            plane.setActive(true);
            if (k.when == When::RightAfterReactivation) teleport();
        } else {
            teleport();
        }
        // At once, through the body too.
        EXPECT_EQ(rb.position(), away);
        tw.run(0.1);
        // It flies on from there, at its kept speed, and never goes back.
        const Vec3 p = plane.transform().position();
        EXPECT_LT(glm::distance(p, away), 2.0f) << int(k.when) << " " << k.turnedThroughTheBody;
        EXPECT_EQ(p, rb.position());
        EXPECT_LT(glm::angle(plane.transform().rotation() * glm::inverse(facing)), 0.01f);
        EXPECT_NEAR(glm::length(rb.velocity()), 10.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace sky
