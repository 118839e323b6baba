#pragma once
// The physics world: rigid bodies integrated under gravity, forces and drag, and colliders
// whose overlaps are reported through trigger pairs, plus ray casts.
//
// There is no contact response: bodies pass through solid colliders. The game learns of every
// contact through trigger volumes (and of the ground through ray casts).
//
// Rules of use:
// - step() is not re-entrant. Create and destroy bodies and colliders only between steps.
// - Ids carry a generation: an id whose body or collider was destroyed (a stale id) is
//   detected; setters ignore it and getters return a default (identity pose, zero vectors,
//   0, false, kNone, nullptr). A generation comes round again after 4096 reuses of a slot.
// - Destroying a body also destroys its colliders.
// - Same calls in the same order give bit-identical results.
// - After reserve(), a step or ray cast allocates nothing; only creating bodies or colliders,
//   or an overlap set larger than any seen before, allocates.
#include "engine/physics/broad_phase.h"
#include "engine/physics/shapes.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace sky::physics {

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

using BodyId = uint32_t;
using ColliderId = uint32_t;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;

struct BodySettings {
    float mass = 1.0f;  // a mass <= 0 makes forces have no effect (gravity still accelerates)
    // Principal inertia in the body's frame. All zero: derived from the body's first box or
    // sphere collider and the mass (the collider's own offset and rotation are ignored), or a
    // unit-diameter sphere's 2/5 m 0.25 when it has none; derived again whenever the mass or
    // the body's colliders change. A zero component locks that axis.
    glm::vec3 inertia{0.0f};
    float drag = 0.0f;  // per second, v <- v / (1 + drag dt); a negative drag counts as 0
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
};

struct ColliderSettings {
    Shape shape;
    glm::vec3 center{0.0f};  // shape offset in the collider's own frame
    bool isTrigger = false;
    void* userData = nullptr;
};

// At least one of the two is a trigger; a < b.
struct TriggerPair {
    ColliderId a;
    ColliderId b;
};

struct RayHit {
    float distance;
    glm::vec3 point;
    glm::vec3 normal;
    ColliderId collider;
};

class PhysicsWorld {
public:
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    PhysicsWorld();
    // Colliders point into their own storage, which a copy would not carry along.
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    PhysicsWorld(PhysicsWorld&&) = default;
    PhysicsWorld& operator=(PhysicsWorld&&) = default;

    void reserve(size_t bodies, size_t colliders);

    BodyId createBody(const BodySettings& settings, const Pose& pose);
    void destroyBody(BodyId body);  // destroys its colliders too

    // `pose` is the world pose when body == kNone (a static collider), else the pose relative
    // to the body. Returns kNone for a stale body id. A shape with a problem (shapeProblem)
    // leaves the collider in place but empty.
    ColliderId createCollider(const ColliderSettings& settings, BodyId body, const Pose& pose);
    void destroyCollider(ColliderId collider);
    void setColliderPose(ColliderId collider, const Pose& pose);  // same frame as at creation
    Pose colliderPose(ColliderId collider) const;
    // A disabled collider takes no part in overlaps or ray casts; its pairs end at once.
    void setColliderEnabled(ColliderId collider, bool enabled);
    bool colliderEnabled(ColliderId collider) const;
    void setColliderTrigger(ColliderId collider, bool isTrigger);
    void setColliderShape(ColliderId collider, const Shape& shape);
    bool colliderIsTrigger(ColliderId collider) const;
    BodyId colliderBody(ColliderId collider) const;
    void* colliderUserData(ColliderId collider) const;
    bool hasCollider(ColliderId collider) const;

    // Body state, all in world space.
    bool hasBody(BodyId body) const;
    Pose bodyPose(BodyId body) const;
    void setBodyPosition(BodyId body, glm::vec3 position);
    void setBodyRotation(BodyId body, glm::quat rotation);  // normalised on the way in
    glm::vec3 velocity(BodyId body) const;
    void setVelocity(BodyId body, glm::vec3 velocity);
    glm::vec3 angularVelocity(BodyId body) const;
    void setAngularVelocity(BodyId body, glm::vec3 angularVelocity);
    float mass(BodyId body) const;
    void setMass(BodyId body, float mass);
    glm::vec3 inertia(BodyId body) const;  // in use: the settings' or the derived one
    void setInertia(BodyId body, glm::vec3 inertia);  // all zero: derive again
    float drag(BodyId body) const;
    void setDrag(BodyId body, float drag);
    float angularDrag(BodyId body) const;
    void setAngularDrag(BodyId body, float angularDrag);
    bool useGravity(BodyId body) const;
    void setUseGravity(BodyId body, bool useGravity);
    bool isKinematic(BodyId body) const;
    void setKinematic(BodyId body, bool isKinematic);
    // A disabled body is not integrated and its colliders take no part; their pairs end.
    void setBodyEnabled(BodyId body, bool enabled);
    bool bodyEnabled(BodyId body) const;

    // Continuous force and torque, world space, for the next step; they add up and are
    // cleared by every step.
    void addForce(BodyId body, glm::vec3 force);
    void addTorque(BodyId body, glm::vec3 torque);

    // Integrates the bodies, then finds the trigger pairs whose overlap began. Each enabled,
    // non-kinematic body, semi-implicit Euler: v += (F / m + g) dt, v /= 1 + drag dt,
    // x += v dt; w += I_world^-1 torque dt, w /= 1 + angularDrag dt, then the rotation turns
    // by w dt. A dt that is not a positive number integrates nothing but still updates pairs.
    void step(float dt);

    // Pairs whose overlap began in the last step, ordered by (a, b). A pair is reported again
    // only once its overlap has ended (or a side was disabled or destroyed) and begins anew.
    std::span<const TriggerPair> triggerEnters() const { return enters_; }

    // Nearest hit on an enabled, non-trigger collider. `direction` is normalised here; a zero
    // direction hits nothing.
    std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                  float maxDistance = std::numeric_limits<float>::infinity()) const;

    size_t bodyCount() const { return bodyCount_; }
    size_t colliderCount() const { return colliderCount_; }

private:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    struct Body {
        Pose pose;
        glm::vec3 velocity{0.0f}, angularVelocity{0.0f};
        glm::vec3 force{0.0f}, torque{0.0f};
        BodySettings settings;
        glm::vec3 inverseInertia{0.0f};
        bool inertiaDirty = true;
        bool alive = false;
        bool enabled = true;
        uint32_t generation = 0;
        uint32_t firstCollider = kNoSlot, lastCollider = kNoSlot;
    };

    enum class Kind : uint8_t { Empty, Sphere, Box, HeightField };

    struct Collider {
        Shape shape;
        glm::vec3 center{0.0f};
        void* userData = nullptr;
        Pose pose;  // world pose when static, else relative to the body
        uint32_t body = kNoSlot;
        uint32_t prevInBody = kNoSlot, nextInBody = kNoSlot;
        uint32_t generation = 0;
        uint32_t solidSlot = kNoSlot;  // index in solids_, when listed there
        bool alive = false;
        bool enabled = true;
        bool trigger = false;
        // The shape placed in the world; kept current with every pose change.
        Kind kind = Kind::Empty;
        Sphere sphere;
        Box box;
        PlacedHeightField field;  // points into `shape`; re-pointed whenever colliders_ moves
        Aabb aabb;
    };

    Body* findBody(BodyId id);
    const Body* findBody(BodyId id) const;
    Collider* findCollider(ColliderId id);
    const Collider* findCollider(ColliderId id) const;
    BodyId bodyId(uint32_t slot) const;
    ColliderId colliderId(uint32_t slot) const;

    void setShape(Collider& c, const Shape& shape);
    void place(uint32_t slot);
    void placeBodyColliders(const Body& body);
    void refreshMembership(uint32_t slot);
    void endPairsOf(uint32_t slot);
    glm::vec3 inertiaInUse(const Body& body) const;
    void markInertiaDirty(uint32_t bodySlot);
    void integrate(Body& body, float dt);
    bool overlaps(const Collider& a, const Collider& b) const;
    void repointFields();

    std::vector<Body> bodies_;
    std::vector<Collider> colliders_;
    std::vector<uint32_t> freeBodies_, freeColliders_;
    size_t bodyCount_ = 0, colliderCount_ = 0;

    BroadPhase broadPhase_;
    std::vector<uint32_t> solids_;  // colliders that ray casts consider
    // Overlapping pairs as (low id << 32 | high id), sorted: the last step's and the new one.
    std::vector<uint64_t> overlapping_, nextOverlapping_;
    std::vector<TriggerPair> enters_;
};

}  // namespace sky::physics
