/*
 * Connects collider and rigid body components to the physics world. Enabling a component registers
 * it with PhysicsScene, which creates its counterpart and keeps the id. Each step brings in
 * changed fields and moved transforms, advances the simulation, writes the poses of non-kinematic
 * bodies back and then delivers trigger hooks. Transform versions tell a move made by game code
 * from one written here, and dirty_ lists the colliders that need another look. While locked_ is
 * set, registrations wait in pending_.
 */
#include "engine/physics/physics_components.h"

#include "engine/height_map.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace sky {
namespace {

// Multiplies the absolute scales up the parent chain, axis by axis, without regard to rotations
// between the levels: a local 2 under a parent's -3 gives 6.
Vec3 lossyScale(const Transform& t) {
    Vec3 s = glm::abs(t.localScale());
    for (const Transform* p = t.parent(); p; p = p->parent()) s *= glm::abs(p->localScale());
    return s;
}

physics::Pose worldPose(const Transform& t) { return {t.position(), t.rotation()}; }

// Finds the nearest live body on the object itself or above it. A disabled body is passed over and
// the search goes on upwards.
RigidBody* liveBodyFor(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* b = t->gameObject().getComponent<RigidBody>(); b && b->isActiveAndEnabled())
            return b;
    return nullptr;
}

}  // namespace

// ---- colliders -------------------------------------------------------------------------

void Collider::onEnable() { world().physics().add(*this); }
void Collider::onDisable() { world().physics().remove(*this); }

// A collider that is not registered needs no mark, because attach reads all its settings when it
// is added.
void Collider::fieldsChanged() {
    if (sceneSlot_ != kUnlisted) world().physics().fieldsChanged(*this);
}
void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    fieldsChanged();
}
void Collider::setCenter(const Vec3& c) {
    center = c;
    fieldsChanged();
}
void BoxCollider::setSize(const Vec3& s) {
    size = s;
    fieldsChanged();
}
void SphereCollider::setRadius(float r) {
    radius = r;
    fieldsChanged();
}

physics::Shape BoxCollider::shape() const {
    // The shape takes half the size: (2, -4, 6) at scale 1 becomes (1, 2, 3).
    return physics::BoxShape{glm::abs(size) * 0.5f * lossyScale(transform())};
}

physics::Shape SphereCollider::shape() const {
    Vec3 s = lossyScale(transform());
    // A sphere cannot stretch along one axis, so the largest scale wins: radius 0.5 under scale
    // (1, 3, 2) gives 1.5.
    return physics::SphereShape{std::abs(radius) * std::max({s.x, s.y, s.z})};
}

physics::Shape HeightFieldCollider::shape() const {
    Vec3 s = lossyScale(transform());
    physics::HeightFieldShape h;
    // A grid needs two samples each way to have one cell, so smaller counts are raised to 2.
    h.samplesX = std::max(2, samplesX);
    h.samplesZ = std::max(2, samplesZ);
    h.spacingX = spacing * s.x;
    h.spacingZ = spacing * s.z;
    h.heights.assign(static_cast<size_t>(h.samplesX) * static_cast<size_t>(h.samplesZ), 0.0f);
    // Heights are used only if their number fits the grid; otherwise the field stays flat at zero,
    // and no index can run past either array.
    if (heights.size() == h.heights.size())
        for (size_t i = 0; i < heights.size(); ++i) h.heights[i] = heights[i] * heightScale * s.y;
    return h;
}

bool HeightFieldCollider::loadHeightMap(const std::string& file, std::string& error) {
    // The same reading as the drawn terrain's, so the ground a ray meets is the ground drawn.
    HeightMap map;
    if (!map.load(file, error)) return false;
    if (map.width < 2 || map.height < 2) {
        error = "height map " + file + " has an unusable size or depth";
        return false;
    }
    // Fields are written only after the map has passed both checks, so a failed load leaves the
    // former grid in place.
    samplesX = map.width;
    samplesZ = map.height;
    heights = std::move(map.red);
    return true;
}

// ---- rigid body ------------------------------------------------------------------------

void RigidBody::onEnable() { world().physics().add(*this); }
void RigidBody::onDisable() { world().physics().remove(*this); }

// Runs a call on the simulated body if there is one and does nothing otherwise. The setters
// therefore write their own field first, which add reads when it creates the body.
#define SKY_BODY(call) \
    if (id_ != physics::kNone) world().physics().raw().call

// The simulation owns the velocity while the body exists; before and after that, the pending value
// stands in for it.
Vec3 RigidBody::velocity() const {
    return id_ != physics::kNone ? world().physics().raw().velocity(id_) : pendingVelocity_;
}
void RigidBody::setVelocity(const Vec3& v) {
    pendingVelocity_ = v;
    SKY_BODY(setVelocity(id_, v));
}
Vec3 RigidBody::angularVelocity() const {
    return id_ != physics::kNone ? world().physics().raw().angularVelocity(id_) : Vec3(0.0f);
}
void RigidBody::setAngularVelocity(const Vec3& w) { SKY_BODY(setAngularVelocity(id_, w)); }
// applied_ is left alone here, so the next applySettings sends the same value once more, which
// changes nothing.
void RigidBody::setDrag(float d) {
    drag = d;
    SKY_BODY(setDrag(id_, d));
}
void RigidBody::setAngularDrag(float d) {
    angularDrag = d;
    SKY_BODY(setAngularDrag(id_, d));
}
void RigidBody::setMass(float m) {
    mass = m;
    SKY_BODY(setMass(id_, m));
}
void RigidBody::setUseGravity(bool g) {
    useGravity = g;
    SKY_BODY(setUseGravity(id_, g));
}
void RigidBody::setKinematic(bool k) {
    isKinematic = k;
    SKY_BODY(setKinematic(id_, k));
}
// Without a body the force is dropped; unlike a velocity, it is not kept for later.
void RigidBody::addForce(const Vec3& f) { SKY_BODY(addForce(id_, f)); }
void RigidBody::addTorque(const Vec3& t) { SKY_BODY(addTorque(id_, t)); }
void RigidBody::takeMovedTransform() const {
    if (id_ == physics::kNone) return;
    const Transform& t = transform();
    // An equal version means the transform has not changed since this body last read or wrote it,
    // so the simulated pose stands.
    if (t.version() == seenVersion_) return;
    auto& p = world().physics().raw();
    p.setBodyPosition(id_, t.position());
    p.setBodyRotation(id_, t.rotation());
    seenVersion_ = t.version();
}
// Reads and writes through the body first take in a teleport of the transform, so that a
// write of one half of the pose never drops a pending move of the other.
Vec3 RigidBody::position() const {
    if (id_ == physics::kNone) return transform().position();
    takeMovedTransform();
    return world().physics().raw().bodyPose(id_).position;
}
Quat RigidBody::rotation() const {
    if (id_ == physics::kNone) return transform().rotation();
    takeMovedTransform();
    return world().physics().raw().bodyPose(id_).rotation;
}
void RigidBody::setPosition(const Vec3& p) {
    takeMovedTransform();
    SKY_BODY(setBodyPosition(id_, p));
    transform().setPosition(p);
    // Recording the version marks this write as already known; otherwise the next
    // takeMovedTransform would take it for a teleport and send the pose again. Without a body,
    // only the transform changes.
    seenVersion_ = transform().version();
}
void RigidBody::setRotation(const Quat& q) {
    takeMovedTransform();
    SKY_BODY(setBodyRotation(id_, q));
    transform().setRotation(q);
    seenVersion_ = transform().version();
}
#undef SKY_BODY

// Catches public fields written directly, without a setter, by comparing them with the values last
// sent. It needs a valid id_, which holds for the members of bodies_.
void RigidBody::applySettings() {
    auto& p = world().physics().raw();
    if (applied_.mass != mass) p.setMass(id_, mass);
    if (applied_.drag != drag) p.setDrag(id_, drag);
    if (applied_.angularDrag != angularDrag) p.setAngularDrag(id_, angularDrag);
    if (applied_.useGravity != useGravity) p.setUseGravity(id_, useGravity);
    if (applied_.isKinematic != isKinematic) p.setKinematic(id_, isKinematic);
    if (applied_.inertia != inertia) p.setInertia(id_, inertia);
    applied_ = {mass, drag, angularDrag, useGravity, isKinematic, inertia};
}

// ---- the physics scene -----------------------------------------------------------------

PhysicsScene::PhysicsScene(World& world) : world_(world) {
    physics_.reserve(64, 1024);
    colliders_.reserve(1024);
    bodies_.reserve(64);
    dirty_.reserve(256);
    walk_.reserve(64);
    pending_.reserve(64);
}

// Requests add up until the next sync: a collider marked once for its fields and once for its body
// is listed a single time with both flags set.
void PhysicsScene::mark(Collider& c, bool readFields, bool findBody) {
    c.readFields_ |= readFields;
    c.findBody_ |= findBody;
    if (c.listed_) return;
    c.listed_ = true;
    dirty_.push_back(&c);
}

void PhysicsScene::objectMoved(GameObject& object) {
    if (writingBack_) return;  // a body's own pose: its colliders move with it
    // Colliders of a body are skipped because their pose is stored relative to it and follows from
    // the body's own move.
    for (Collider* c : object.physicsColliders_)
        if (!c->attachedBody_) mark(*c, false, false);
}

void PhysicsScene::bodiesChanged(GameObject& subtree) {
    if (subtree.physicsColliders_.empty() && subtree.transform().childCount() == 0) return;
    // walk_ is a shared stack, reused to avoid allocating. A caller that walks with it must be
    // finished before calling this method, as remove is.
    walk_.clear();
    walk_.push_back(&subtree);
    while (!walk_.empty()) {
        GameObject* o = walk_.back();
        walk_.pop_back();
        for (Collider* c : o->physicsColliders_) mark(*c, false, true);
        for (Transform* t : o->transform().children()) walk_.push_back(&t->gameObject());
    }
}

void PhysicsScene::add(Collider& c) {
    // The step is walking bodies_ and the trigger pairs at this time, so a change to the lists has
    // to wait for applyPending.
    if (locked_) {
        pending_.push_back({&c, true});
        return;
    }
    // The slot is the collider's index in colliders_, which lets remove find it without a search.
    c.sceneSlot_ = colliders_.size();
    colliders_.push_back(&c);
    c.gameObject().physicsColliders_.push_back(&c);
    attach(c);
    // Fields written right after the collider was added count from the first step.
    mark(c, true, false);
}

void PhysicsScene::remove(Collider& c) {
    if (locked_) {
        pending_.push_back({&c, false});
        return;
    }
    if (c.sceneSlot_ == Collider::kUnlisted) return;
    detach(c);
    Collider* last = colliders_.back();
    // The last collider takes the free slot. If c is the last, its slot is written back to itself,
    // so kUnlisted must be set afterwards.
    colliders_[c.sceneSlot_] = last;
    last->sceneSlot_ = c.sceneSlot_;
    colliders_.pop_back();
    c.sceneSlot_ = Collider::kUnlisted;
    std::erase(c.gameObject().physicsColliders_, &c);
    // dirty_ holds plain pointers, so a collider leaving the scene must not stay in it until the
    // next sync.
    if (c.listed_) std::erase(dirty_, &c);
    c.listed_ = c.readFields_ = c.findBody_ = false;
}

void PhysicsScene::add(RigidBody& b) {
    if (locked_) {
        pending_.push_back({&b, true});
        return;
    }
    physics::BodySettings s;
    s.mass = b.mass;
    s.inertia = b.inertia;
    s.drag = b.drag;
    s.angularDrag = b.angularDrag;
    s.useGravity = b.useGravity;
    s.isKinematic = b.isKinematic;
    b.id_ = physics_.createBody(s, worldPose(b.transform()));
    b.applied_ = {b.mass, b.drag, b.angularDrag, b.useGravity, b.isKinematic, b.inertia};
    if (!b.hasBeenLive_) {
        b.hasBeenLive_ = true;
        // initialVelocity counts only the first time the body goes live, and only if no other
        // velocity was set before. Later the velocity saved by remove is used, even when it is
        // zero.
        if (b.pendingVelocity_ == Vec3(0.0f)) b.pendingVelocity_ = b.initialVelocity;
    }
    physics_.setVelocity(b.id_, b.pendingVelocity_);
    b.seenVersion_ = b.transform().version();
    bodies_.push_back(&b);
    // The colliders below it now move with it.
    bodiesChanged(b.gameObject());
}

void PhysicsScene::remove(RigidBody& b) {
    if (locked_) {
        pending_.push_back({&b, false});
        return;
    }
    if (b.id_ == physics::kNone) return;
    // Read before the body is destroyed, so that switching the component off and on again resumes
    // at the same velocity.
    b.pendingVelocity_ = physics_.velocity(b.id_);
    // The body takes its colliders with it; they come back as static ones at the next sync.
    walk_.clear();
    walk_.push_back(&b.gameObject());
    while (!walk_.empty()) {
        GameObject* o = walk_.back();
        walk_.pop_back();
        for (Collider* c : o->physicsColliders_)
            if (c->attachedBody_ == &b) {
                // Only the id is forgotten, with no call to destroyCollider. An id of kNone later
                // makes sync attach the collider again, even if it finds no other body.
                c->id_ = physics::kNone;
                c->attachedBody_ = nullptr;
            }
        for (Transform* t : o->transform().children()) walk_.push_back(&t->gameObject());
    }
    physics_.destroyBody(b.id_);
    b.id_ = physics::kNone;
    std::erase(bodies_, &b);
    bodiesChanged(b.gameObject());
}

void PhysicsScene::attach(Collider& c) {
    RigidBody* body = liveBodyFor(c.gameObject());
    // A body component can be enabled before add has created its simulated body. The collider then
    // starts without it, and the bodiesChanged call in add has it looked at again.
    if (body && body->id_ == physics::kNone) body = nullptr;
    physics::ColliderSettings s;
    s.shape = c.shape();
    s.center = c.center;
    s.isTrigger = c.isTrigger;
    s.userData = &c;
    physics::Pose pose = worldPose(c.transform());
    if (body) {
        physics::Pose bp = physics_.bodyPose(body->id_);
        Quat inv = glm::inverse(bp.rotation);
        // Turns the world pose into one relative to the body: with an unrotated body at x = 10, a
        // collider at x = 12 is stored at x = 2.
        pose = {inv * (pose.position - bp.position), glm::normalize(inv * pose.rotation)};
    }
    c.id_ = physics_.createCollider(s, body ? body->id_ : physics::kNone, pose);
    c.attachedBody_ = body;
    // These copies record what the simulation was given; sync compares against them to tell
    // whether anything really changed.
    c.seenVersion_ = c.transform().version();
    c.appliedTrigger_ = c.isTrigger;
    c.appliedCenter_ = c.center;
    c.appliedShape_ = c.shapeKey();
}

void PhysicsScene::detach(Collider& c) {
    if (c.id_ != physics::kNone) physics_.destroyCollider(c.id_);
    c.id_ = physics::kNone;
    c.attachedBody_ = nullptr;
}

// Both calls come while locked_ is false, so add and remove act at once instead of queuing again.
void PhysicsScene::applyPending() {
    // Changes asked for while stepping, in the order they were asked for.
    for (size_t i = 0; i < pending_.size(); ++i) {
        Change ch = pending_[i];
        if (auto* c = dynamic_cast<Collider*>(ch.component)) {
            // The state is checked anew because requests can cancel out. A collider switched on
            // and then off during one step leaves two entries: the first is skipped as it is no
            // longer enabled, the second as it was never registered.
            bool registered = c->sceneSlot_ != Collider::kUnlisted;
            if (ch.add && !registered && c->isActiveAndEnabled()) add(*c);
            if (!ch.add && registered) remove(*c);
        } else if (auto* b = dynamic_cast<RigidBody*>(ch.component)) {
            bool registered = std::find(bodies_.begin(), bodies_.end(), b) != bodies_.end();
            if (ch.add && !registered && b->isActiveAndEnabled()) add(*b);
            if (!ch.add && registered) remove(*b);
        }
    }
    pending_.clear();
}

void PhysicsScene::sync(Collider& c) {
    // The flags are copied and cleared first, so that a later mark can list the collider again.
    const bool readFields = c.readFields_, findBody = c.findBody_;
    c.listed_ = c.readFields_ = c.findBody_ = false;
    if (findBody) {
        RigidBody* want = liveBodyFor(c.gameObject());
        if (want && want->id_ == physics::kNone) want = nullptr;
        // A new attachment is needed when the collider lost its counterpart along with a removed
        // body, or when the nearest live body is now another one.
        if (c.id_ == physics::kNone || want != c.attachedBody_) {
            detach(c);
            attach(c);
            return;
        }
    }
    // A mark only asks for this comparison; writing a field with the value it already had rebuilds
    // nothing.
    if (readFields && (c.isTrigger != c.appliedTrigger_ || c.center != c.appliedCenter_ ||
                       c.shapeKey() != c.appliedShape_)) {
        detach(c);
        attach(c);
        return;
    }
    // Below this point only colliders without a body remain, and these follow their own transform.
    if (c.attachedBody_) return;
    const Transform& t = c.transform();
    if (t.version() != c.seenVersion_) {
        physics_.setColliderPose(c.id_, worldPose(t));
        c.seenVersion_ = t.version();
    }
}

void PhysicsScene::syncIn() {
    for (RigidBody* b : bodies_) {
        b->applySettings();
        b->takeMovedTransform();
    }
    // After the bodies have their poses, so that a re-attached collider keeps its place.
    for (size_t i = 0; i < dirty_.size(); ++i) sync(*dirty_[i]);
    dirty_.clear();
}

void PhysicsScene::syncOut() {
    writingBack_ = true;
    for (RigidBody* b : bodies_) {
        // A kinematic body is moved by its transform, so its pose is not written back.
        if (b->isKinematic) continue;
        physics::Pose p = physics_.bodyPose(b->id_);
        Transform& t = b->transform();
        t.setPosition(p.position);
        t.setRotation(p.rotation);
        // Without this, the next syncIn would read the simulation's own result as a teleport.
        b->seenVersion_ = t.version();
    }
    writingBack_ = false;
}

void PhysicsScene::dispatchTriggers() {
    for (const physics::TriggerPair& pair : physics_.triggerEnters()) {
        // attach stored the component's pointer as user data, so the cast gives back the same
        // collider.
        auto* a = static_cast<Collider*>(physics_.colliderUserData(pair.a));
        auto* b = static_cast<Collider*>(physics_.colliderUserData(pair.b));
        if (!a || !b) continue;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a : b;
            Collider* other = side == 0 ? b : a;
            // A hook earlier in this list may have switched either side off.
            if (!self->isActiveAndEnabled() || !other->isActiveAndEnabled()) break;
            world_.deliverTriggerEnter(self->gameObject(), *other);
            RigidBody* body = self->attachedBody_;
            // The object that carries the body hears of the contact too, unless it is the
            // collider's own object, which was just told. The collider is checked again because
            // its own hook may have switched it off.
            if (body && &body->gameObject() != &self->gameObject() && self->isActiveAndEnabled())
                world_.deliverTriggerEnter(body->gameObject(), *other);
        }
    }
}

void PhysicsScene::step(float dt) {
    applyPending();
    syncIn();
    // Held through the write-back and the trigger hooks as well, so hooks may switch components on
    // or off without disturbing the loops.
    locked_ = true;
    physics_.step(dt);
    syncOut();
    dispatchTriggers();
    locked_ = false;
    // Changes requested by the hooks take effect before the step returns.
    applyPending();
}

// The ray meets colliders where the simulation has them; a static collider whose transform moved
// after the last syncIn is met at its earlier place.
std::optional<RaycastHit> PhysicsScene::raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance) const {
    auto hit = physics_.raycast(origin, direction, maxDistance);
    if (!hit) return std::nullopt;
    return RaycastHit{hit->distance, hit->point, hit->normal,
                      static_cast<Collider*>(physics_.colliderUserData(hit->collider))};
}

}  // namespace sky
