#pragma once
// The scene side of physics: rigid bodies and colliders as components. They register with
// the world's PhysicsScene while live; the PhysicsScene keeps their poses in step with
// the transforms.
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/physics/physics_world.h"

namespace sky {

class RigidBody;

// The public fields are read when the collider becomes live (so values set right after
// adding it count) and after the setters or fieldsChanged(); a static collider is read
// again only when its object moves.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0.0f};

    void setTrigger(bool trigger);
    void setCenter(const Vec3& c);
    // After direct writes of the fields of a collider that is live already.
    void fieldsChanged();

    // The body this collider moves with: on its object or an ancestor; nullptr if static.
    RigidBody* attachedRigidbody() const { return attachedBody_; }
    physics::ColliderId id() const { return id_; }
    // The shape in the collider's own frame, scaled by the object's scale.
    virtual physics::Shape shape() const = 0;
    // What the shape is made of, to notice changes to the public fields.
    virtual Vec4 shapeKey() const = 0;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsScene;
    physics::ColliderId id_ = physics::kNone;
    RigidBody* attachedBody_ = nullptr;
    uint32_t seenVersion_ = 0;
    size_t sceneSlot_ = kUnlisted;  // in the physics scene's colliders, while registered
    static constexpr size_t kUnlisted = ~size_t(0);
    // In the physics scene's list of colliders to look at before the next step, and what for.
    bool listed_ = false;
    bool readFields_ = false;
    bool findBody_ = false;
    // What the physics world was last given.
    bool appliedTrigger_ = false;
    Vec3 appliedCenter_{0.0f};
    Vec4 appliedShape_{0.0f};
};

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};
    void setSize(const Vec3& s);
    physics::Shape shape() const override;
    Vec4 shapeKey() const override { return Vec4(size, 0.0f); }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    void setRadius(float r);
    physics::Shape shape() const override;
    Vec4 shapeKey() const override { return Vec4(radius, 0.0f, 0.0f, 0.0f); }
};

// Terrain from a grid of heights: a height map file (8- or 16-bit binary PGM under the
// content folder) scaled to `heightScale`, or a flat grid at height 0.
class HeightFieldCollider : public Collider {
public:
    int samplesX = 2;
    int samplesZ = 2;
    float spacing = 1.0f;
    float heightScale = 1.0f;
    std::vector<float> heights;  // samplesX * samplesZ, row by row along z; empty is flat
    physics::Shape shape() const override;
    Vec4 shapeKey() const override {
        return Vec4(float(samplesX), float(samplesZ), spacing, heightScale + float(heights.size()));
    }
    // Loads a PGM file; on failure returns false and says why in `error`.
    bool loadHeightMap(const std::string& file, std::string& error);
};

class RigidBody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    Vec3 inertia{0.0f};  // zero: from the colliders
    Vec3 initialVelocity{0.0f};

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    float getDrag() const { return drag; }
    void setDrag(float d);
    float getAngularDrag() const { return angularDrag; }
    void setAngularDrag(float d);
    void setMass(float m);
    void setUseGravity(bool g);
    void setKinematic(bool k);
    // Continuous force and torque for the next physics step, in world space.
    void addForce(const Vec3& f);
    void addTorque(const Vec3& t);
    Vec3 position() const;
    Quat rotation() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    physics::BodyId id() const { return id_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsScene;
    void applySettings();  // pushes direct writes of the public fields to the physics world
    // A write to the object's transform since the body last saw it wins over the body's pose.
    void takeMovedTransform() const;
    physics::BodyId id_ = physics::kNone;
    mutable uint32_t seenVersion_ = 0;
    struct Applied {
        float mass, drag, angularDrag;
        bool useGravity, isKinematic;
        Vec3 inertia;
    } applied_{};
    Vec3 pendingVelocity_{0.0f};
    bool hasBeenLive_ = false;
};

// A wheel: carries the motor torque that the plane's set-up writes; it drives nothing.
class WheelCollider : public Component {
public:
    float radius = 0.3f;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
};

struct RaycastHit {
    float distance = 0.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    Collider* collider = nullptr;
};

class World;

class PhysicsScene {
public:
    explicit PhysicsScene(World& world);
    physics::PhysicsWorld& raw() { return physics_; }

    // Casts against solid colliders; the closest hit.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity()) const;
    void step(float dt);

    void add(Collider& c);
    void remove(Collider& c);
    void add(RigidBody& b);
    void remove(RigidBody& b);

    // What the next step must look at, fed by transforms and fields: a static collider's
    // object moved; a collider's fields changed; the bodies above some colliders changed.
    void objectMoved(GameObject& object);
    void fieldsChanged(Collider& c) { mark(c, true, false); }
    void bodiesChanged(GameObject& subtree);
    size_t pendingSyncs() const { return dirty_.size(); }

private:
    void applyPending();
    void attach(Collider& c);
    void detach(Collider& c);
    void mark(Collider& c, bool readFields, bool findBody);
    void sync(Collider& c);
    void syncIn();
    void syncOut();
    void dispatchTriggers();

    World& world_;
    physics::PhysicsWorld physics_;
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> dirty_;
    std::vector<GameObject*> walk_;  // the subtree below a body, walked without allocating
    struct Change {
        Component* component;
        bool add;
    };
    std::vector<Change> pending_;  // changes asked for while stepping
    bool locked_ = false;
    bool writingBack_ = false;  // the bodies' poses going out to their transforms
};

}  // namespace sky
