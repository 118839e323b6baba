/*
 * Moves rigid bodies, finds trigger pairs that begin to overlap, and casts rays against solid
 * shapes. Bodies and colliders live in slot arrays addressed by generation-checked ids, and a
 * body's colliders form a linked list of slots. place() recomputes world geometry after a pose or
 * shape change, while refreshMembership() decides whether a collider belongs in the broad phase
 * and in the list of solids that rays test. step() integrates bodies, re-places their colliders,
 * then compares its sorted overlap keys with those of the previous step to get the enters. Forces
 * gathered between steps are cleared at its end.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sky::physics {
namespace {

// An id is generation << 20 | slot. Slot 0xFFFFF is never handed out, so no id equals kNone.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;
// Twelve bits are left above the slot, so a generation runs from 0 to 4095 and then wraps to 0.
constexpr uint32_t kGenerationMask = 0xFFFu;

// Slot 5 in generation 2 gives 0x00200005.
uint32_t makeId(uint32_t slot, uint32_t generation) { return (generation << kSlotBits) | slot; }

// The smaller id goes into the high half, so (7, 3) and (3, 7) both give 0x0000000300000007 and a
// pair has one key whichever way round it is found.
uint64_t pairKey(ColliderId a, ColliderId b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

glm::quat normalised(const glm::quat& q) {
    float length = glm::length(q);
    // The negated test also catches NaN. A quaternion that cannot be scaled to unit length becomes
    // the identity, so poses stay usable as rotations.
    if (!(length > 0.0f) || !std::isfinite(length)) return {1.0f, 0.0f, 0.0f, 0.0f};
    return q / length;
}

// The local position is turned by the parent before it is added: a parent at (10, 0, 0) turned 90
// degrees about y takes local (0, 0, 1) to (11, 0, 0).
Pose compose(const Pose& parent, const Pose& local) {
    return {parent.position + parent.rotation * local.position, parent.rotation * local.rotation};
}

// Zero, negative and non-finite values give 0, which makes the body ignore forces, or torque about
// that axis, instead of dividing by zero.
float inverseOrZero(float v) { return v > 0.0f && std::isfinite(v) ? 1.0f / v : 0.0f; }

// Takes a slot from the free list, else a new one at the end; kNone when all are taken.
template <class Slots>
uint32_t takeSlot(Slots& slots, std::vector<uint32_t>& freeSlots) {
    if (!freeSlots.empty()) {
        uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    // The last slot handed out is 0xFFFFE. The append below may reallocate the array, so pointers
    // and references into it must be taken again after this call.
    if (slots.size() >= kSlotMask) return kNone;
    slots.emplace_back();
    return static_cast<uint32_t>(slots.size() - 1);
}

}  // namespace

PhysicsWorld::PhysicsWorld() { reserve(16, 64); }

void PhysicsWorld::reserve(size_t bodies, size_t colliders) {
    bodies_.reserve(bodies);
    freeBodies_.reserve(bodies);
    // Height field colliders hold a pointer into their own shape, so when the array moves those
    // pointers must be set again before anything reads them.
    const Collider* before = colliders_.data();
    colliders_.reserve(colliders);
    if (colliders_.data() != before) repointFields();
    freeColliders_.reserve(colliders);
    broadPhase_.reserve(colliders);
    solids_.reserve(colliders);
    overlapping_.reserve(colliders);
    nextOverlapping_.reserve(colliders);
    enters_.reserve(colliders);
}

// ---- ids ---------------------------------------------------------------------------------

PhysicsWorld::Body* PhysicsWorld::findBody(BodyId id) {
    return const_cast<Body*>(std::as_const(*this).findBody(id));
}

// An id resolves only while its slot is alive and in the same generation, so an id kept after its
// body was destroyed finds nothing even when the slot is in use again. kNone has a slot beyond the
// end and fails the range test.
const PhysicsWorld::Body* PhysicsWorld::findBody(BodyId id) const {
    uint32_t slot = id & kSlotMask;
    if (slot >= bodies_.size()) return nullptr;
    const Body& b = bodies_[slot];
    return b.alive && b.generation == (id >> kSlotBits) ? &b : nullptr;
}

PhysicsWorld::Collider* PhysicsWorld::findCollider(ColliderId id) {
    return const_cast<Collider*>(std::as_const(*this).findCollider(id));
}

const PhysicsWorld::Collider* PhysicsWorld::findCollider(ColliderId id) const {
    uint32_t slot = id & kSlotMask;
    if (slot >= colliders_.size()) return nullptr;
    const Collider& c = colliders_[slot];
    return c.alive && c.generation == (id >> kSlotBits) ? &c : nullptr;
}

BodyId PhysicsWorld::bodyId(uint32_t slot) const { return makeId(slot, bodies_[slot].generation); }

ColliderId PhysicsWorld::colliderId(uint32_t slot) const { return makeId(slot, colliders_[slot].generation); }

bool PhysicsWorld::hasBody(BodyId body) const { return findBody(body) != nullptr; }

bool PhysicsWorld::hasCollider(ColliderId collider) const { return findCollider(collider) != nullptr; }

// ---- bodies ------------------------------------------------------------------------------

BodyId PhysicsWorld::createBody(const BodySettings& settings, const Pose& pose) {
    uint32_t slot = takeSlot(bodies_, freeBodies_);
    if (slot == kNone) return kNone;
    Body& b = bodies_[slot];
    // The generation must survive the reset of the slot, or ids of the previous occupant would
    // match the new body.
    uint32_t generation = b.generation;
    b = Body{};
    b.generation = generation;
    b.alive = true;
    b.settings = settings;
    b.pose = {pose.position, normalised(pose.rotation)};
    ++bodyCount_;
    return makeId(slot, generation);
}

void PhysicsWorld::destroyBody(BodyId id) {
    Body* b = findBody(id);
    if (!b) return;
    while (b->firstCollider != kNoSlot) destroyCollider(colliderId(b->firstCollider));
    b->alive = false;
    // Outdates the ids already given out before the slot goes back on the free list.
    b->generation = (b->generation + 1) & kGenerationMask;
    freeBodies_.push_back(id & kSlotMask);
    --bodyCount_;
}

Pose PhysicsWorld::bodyPose(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->pose : Pose{};
}

void PhysicsWorld::setBodyPosition(BodyId id, glm::vec3 position) {
    if (Body* b = findBody(id)) {
        b->pose.position = position;
        // The colliders follow at once, so a ray cast before the next step sees the new place.
        placeBodyColliders(*b);
    }
}

void PhysicsWorld::setBodyRotation(BodyId id, glm::quat rotation) {
    if (Body* b = findBody(id)) {
        b->pose.rotation = normalised(rotation);
        placeBodyColliders(*b);
    }
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->velocity : glm::vec3(0.0f);
}

void PhysicsWorld::setVelocity(BodyId id, glm::vec3 velocity) {
    if (Body* b = findBody(id)) b->velocity = velocity;
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->angularVelocity : glm::vec3(0.0f);
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 angularVelocity) {
    if (Body* b = findBody(id)) b->angularVelocity = angularVelocity;
}

float PhysicsWorld::mass(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->settings.mass : 0.0f;
}

void PhysicsWorld::setMass(BodyId id, float mass) {
    if (Body* b = findBody(id)) {
        b->settings.mass = mass;
        b->inertiaDirty = true;
    }
}

glm::vec3 PhysicsWorld::inertia(BodyId id) const {
    const Body* b = findBody(id);
    // Worked out afresh, because the cached inverse is only renewed when the body is next
    // integrated.
    return b ? inertiaInUse(*b) : glm::vec3(0.0f);
}

void PhysicsWorld::setInertia(BodyId id, glm::vec3 inertia) {
    if (Body* b = findBody(id)) {
        b->settings.inertia = inertia;
        b->inertiaDirty = true;
    }
}

float PhysicsWorld::drag(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->settings.drag : 0.0f;
}

void PhysicsWorld::setDrag(BodyId id, float drag) {
    if (Body* b = findBody(id)) b->settings.drag = drag;
}

float PhysicsWorld::angularDrag(BodyId id) const {
    const Body* b = findBody(id);
    return b ? b->settings.angularDrag : 0.0f;
}

void PhysicsWorld::setAngularDrag(BodyId id, float angularDrag) {
    if (Body* b = findBody(id)) b->settings.angularDrag = angularDrag;
}

bool PhysicsWorld::useGravity(BodyId id) const {
    const Body* b = findBody(id);
    return b && b->settings.useGravity;
}

void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
    if (Body* b = findBody(id)) b->settings.useGravity = useGravity;
}

bool PhysicsWorld::isKinematic(BodyId id) const {
    const Body* b = findBody(id);
    return b && b->settings.isKinematic;
}

void PhysicsWorld::setKinematic(BodyId id, bool isKinematic) {
    if (Body* b = findBody(id)) b->settings.isKinematic = isKinematic;
}

// Leaves each collider's own enabled flag alone, so a collider that was switched off stays off
// when the body comes back.
void PhysicsWorld::setBodyEnabled(BodyId id, bool enabled) {
    Body* b = findBody(id);
    if (!b || b->enabled == enabled) return;
    b->enabled = enabled;
    for (uint32_t slot = b->firstCollider; slot != kNoSlot; slot = colliders_[slot].nextInBody) refreshMembership(slot);
}

bool PhysicsWorld::bodyEnabled(BodyId id) const {
    const Body* b = findBody(id);
    return b && b->enabled;
}

// Forces add up until the end of the next step, which applies them over its whole dt and clears
// them.
void PhysicsWorld::addForce(BodyId id, glm::vec3 force) {
    if (Body* b = findBody(id)) b->force += force;
}

void PhysicsWorld::addTorque(BodyId id, glm::vec3 torque) {
    if (Body* b = findBody(id)) b->torque += torque;
}

// An inertia with at least one non-zero component is used as given. Otherwise the first box or
// sphere in attachment order decides alone, triggers included and its centre offset ignored;
// height fields and empty shapes are passed over.
glm::vec3 PhysicsWorld::inertiaInUse(const Body& b) const {
    float m = b.settings.mass;
    if (b.settings.inertia != glm::vec3(0.0f)) return b.settings.inertia;
    for (uint32_t slot = b.firstCollider; slot != kNoSlot; slot = colliders_[slot].nextInBody) {
        const Collider& c = colliders_[slot];
        if (c.kind == Kind::Box) {
            // For mass 12 and full size (1, 2, 3) the result is 12 / 12 * (4 + 9, 1 + 9, 1 + 4) =
            // (13, 10, 5).
            glm::vec3 size = 2.0f * std::get<BoxShape>(c.shape).halfExtents;
            glm::vec3 sq = size * size;
            return m / 12.0f * glm::vec3(sq.y + sq.z, sq.x + sq.z, sq.x + sq.y);
        }
        if (c.kind == Kind::Sphere) {
            float r = std::get<SphereShape>(c.shape).radius;
            return glm::vec3(0.4f * m * r * r);
        }
    }
    // With no usable collider the body turns like a solid sphere of radius 0.5, whose squared
    // radius is 0.25.
    return glm::vec3(0.4f * m * 0.25f);
}

void PhysicsWorld::markInertiaDirty(uint32_t bodySlot) {
    if (bodySlot != kNoSlot) bodies_[bodySlot].inertiaDirty = true;
}

// ---- colliders ---------------------------------------------------------------------------

ColliderId PhysicsWorld::createCollider(const ColliderSettings& settings, BodyId body, const Pose& pose) {
    uint32_t bodySlot = kNoSlot;
    if (body != kNone) {
        // A stale body id is refused here, before a slot is taken, so failure leaves nothing to
        // undo.
        if (!findBody(body)) return kNone;
        bodySlot = body & kSlotMask;
    }
    // takeSlot may move the whole array, which leaves the height field pointers of existing
    // colliders dangling until repointFields() runs.
    const Collider* before = colliders_.data();
    uint32_t slot = takeSlot(colliders_, freeColliders_);
    if (slot == kNone) return kNone;
    if (colliders_.data() != before) repointFields();
    Collider& c = colliders_[slot];
    uint32_t generation = c.generation;
    c = Collider{};
    c.generation = generation;
    c.alive = true;
    c.center = settings.center;
    c.userData = settings.userData;
    c.trigger = settings.isTrigger;
    c.pose = {pose.position, normalised(pose.rotation)};
    c.body = bodySlot;
    // Appends at the tail, because inertiaInUse() takes the first suitable collider and so depends
    // on the order of attachment.
    if (bodySlot != kNoSlot) {
        Body& b = bodies_[bodySlot];
        c.prevInBody = b.lastCollider;
        if (b.lastCollider != kNoSlot) colliders_[b.lastCollider].nextInBody = slot;
        else b.firstCollider = slot;
        b.lastCollider = slot;
        b.inertiaDirty = true;
    }
    // The order matters: setShape() settles the kind, place() needs the kind to compute the
    // bounds, and refreshMembership() hands those bounds to the broad phase.
    setShape(c, settings.shape);
    place(slot);
    refreshMembership(slot);
    ++colliderCount_;
    return makeId(slot, generation);
}

void PhysicsWorld::destroyCollider(ColliderId id) {
    Collider* c = findCollider(id);
    if (!c) return;
    uint32_t slot = id & kSlotMask;
    // Cleared first, since refreshMembership() takes a collider out only once it sees it as
    // inactive.
    c->alive = false;
    refreshMembership(slot);  // leaves the broad phase and the solids, ends its pairs
    if (c->body != kNoSlot) {
        Body& b = bodies_[c->body];
        if (c->prevInBody != kNoSlot) colliders_[c->prevInBody].nextInBody = c->nextInBody;
        else b.firstCollider = c->nextInBody;
        if (c->nextInBody != kNoSlot) colliders_[c->nextInBody].prevInBody = c->prevInBody;
        else b.lastCollider = c->prevInBody;
        b.inertiaDirty = true;
    }
    c->shape = BoxShape{};  // frees a height field's samples now
    c->kind = Kind::Empty;
    // Must come after refreshMembership(), which builds the old id from the current generation to
    // find the pairs to end.
    c->generation = (c->generation + 1) & kGenerationMask;
    freeColliders_.push_back(slot);
    --colliderCount_;
}

void PhysicsWorld::setColliderPose(ColliderId id, const Pose& pose) {
    if (Collider* c = findCollider(id)) {
        // The pose is relative to the body if there is one, and in world space otherwise.
        c->pose = {pose.position, normalised(pose.rotation)};
        place(id & kSlotMask);
    }
}

Pose PhysicsWorld::colliderPose(ColliderId id) const {
    const Collider* c = findCollider(id);
    return c ? c->pose : Pose{};
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
    if (Collider* c = findCollider(id)) {
        c->enabled = enabled;
        refreshMembership(id & kSlotMask);
    }
}

bool PhysicsWorld::colliderEnabled(ColliderId id) const {
    const Collider* c = findCollider(id);
    return c && c->enabled;
}

void PhysicsWorld::setColliderTrigger(ColliderId id, bool isTrigger) {
    if (Collider* c = findCollider(id)) {
        c->trigger = isTrigger;
        refreshMembership(id & kSlotMask);
    }
}

void PhysicsWorld::setColliderShape(ColliderId id, const Shape& shape) {
    Collider* c = findCollider(id);
    if (!c) return;
    uint32_t slot = id & kSlotMask;
    setShape(*c, shape);
    markInertiaDirty(c->body);
    place(slot);
    // A new shape can turn a collider empty or make an empty one usable, so its membership may
    // change as well as its bounds.
    refreshMembership(slot);
}

bool PhysicsWorld::colliderIsTrigger(ColliderId id) const {
    const Collider* c = findCollider(id);
    return c && c->trigger;
}

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    const Collider* c = findCollider(id);
    return c && c->body != kNoSlot ? bodyId(c->body) : kNone;
}

void* PhysicsWorld::colliderUserData(ColliderId id) const {
    const Collider* c = findCollider(id);
    return c ? c->userData : nullptr;
}

void PhysicsWorld::setShape(Collider& c, const Shape& shape) {
    // Copied before anything else, so that the height field pointer set below refers to the
    // collider's own copy and not to the caller's shape.
    c.shape = shape;
    if (shapeProblem(c.shape)) {
        // A rejected shape leaves the collider alive with a valid id, but it takes no part in
        // overlaps or ray casts until it gets a usable shape.
        c.kind = Kind::Empty;
        return;
    }
    if (std::holds_alternative<SphereShape>(c.shape)) {
        c.kind = Kind::Sphere;
    } else if (std::holds_alternative<BoxShape>(c.shape)) {
        c.kind = Kind::Box;
    } else {
        const auto& field = std::get<HeightFieldShape>(c.shape);
        auto [lo, hi] = std::minmax_element(field.heights.begin(), field.heights.end());
        c.kind = Kind::HeightField;
        c.field.field = &field;
        c.field.minHeight = *lo;
        c.field.maxHeight = *hi;
    }
}

void PhysicsWorld::repointFields() {
    for (Collider& c : colliders_) {
        if (c.kind == Kind::HeightField) c.field.field = &std::get<HeightFieldShape>(c.shape);
    }
}

// Body pose, collider pose and centre offset add up in that order: without rotation, a body at (1,
// 0, 0), a pose at (0, 2, 0) and a centre of (0, 0, 3) put the shape at (1, 2, 3).
void PhysicsWorld::place(uint32_t slot) {
    Collider& c = colliders_[slot];
    Pose world = c.body == kNoSlot ? c.pose : compose(bodies_[c.body].pose, c.pose);
    glm::vec3 center = world.position + world.rotation * c.center;
    switch (c.kind) {
        case Kind::Sphere:
            c.sphere = {center, std::get<SphereShape>(c.shape).radius};
            c.aabb = aabbOf(c.sphere);
            break;
        case Kind::Box:
            c.box = {center, glm::mat3_cast(world.rotation), std::get<BoxShape>(c.shape).halfExtents};
            c.aabb = aabbOf(c.box);
            break;
        case Kind::HeightField:
            c.field.origin = center;
            c.field.rotation = world.rotation;
            // An exact comparison: the slightest tilt or turn, or the negated identity quaternion,
            // counts as not upright.
            c.field.upright = world.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            c.aabb = aabbOf(c.field);
            break;
        case Kind::Empty:
            return;
    }
    // A collider that is not in the broad phase yet gets its bounds from refreshMembership() when
    // it is inserted.
    if (broadPhase_.contains(slot)) broadPhase_.update(slot, c.aabb);
}

void PhysicsWorld::placeBodyColliders(const Body& b) {
    for (uint32_t slot = b.firstCollider; slot != kNoSlot; slot = colliders_[slot].nextInBody) place(slot);
}

// Brings the broad phase, the solids and the overlap pairs in line with the collider's flags. It
// changes only what differs, so repeated calls do no harm, but the bounds must be current before a
// collider becomes active.
void PhysicsWorld::refreshMembership(uint32_t slot) {
    Collider& c = colliders_[slot];
    bool active = c.alive && c.enabled && c.kind != Kind::Empty && (c.body == kNoSlot || bodies_[c.body].enabled);
    if (active && !broadPhase_.contains(slot)) {
        broadPhase_.insert(slot, c.aabb, c.body != kNoSlot);
    } else if (!active && broadPhase_.contains(slot)) {
        broadPhase_.remove(slot);
    }
    bool solid = active && !c.trigger;
    if (solid && c.solidSlot == kNoSlot) {
        c.solidSlot = static_cast<uint32_t>(solids_.size());
        solids_.push_back(slot);
    } else if (!solid && c.solidSlot != kNoSlot) {
        // The last solid fills the gap, which keeps removal constant in time but changes the
        // order. When the collider is itself the last one, the writes below touch its own entry,
        // so its solidSlot must be reset after them.
        uint32_t moved = solids_.back();
        solids_[c.solidSlot] = moved;
        colliders_[moved].solidSlot = c.solidSlot;
        solids_.pop_back();
        c.solidSlot = kNoSlot;
    }
    // Dropped pairs count as new later: a collider disabled and enabled again inside a trigger
    // causes another enter at the next step.
    if (!active) endPairsOf(slot);
}

void PhysicsWorld::endPairsOf(uint32_t slot) {
    uint64_t id = colliderId(slot);
    // Either half of a key may hold the id. Erasing keeps the remaining keys sorted, which the
    // comparison in step() relies on.
    std::erase_if(overlapping_, [id](uint64_t key) { return (key >> 32) == id || (key & 0xFFFFFFFFu) == id; });
}

// ---- stepping ----------------------------------------------------------------------------

void PhysicsWorld::integrate(Body& b, float dt) {
    if (b.inertiaDirty) {
        glm::vec3 inertia = inertiaInUse(b);
        b.inverseInertia = {inverseOrZero(inertia.x), inverseOrZero(inertia.y), inverseOrZero(inertia.z)};
        b.inertiaDirty = false;
    }
    const BodySettings& s = b.settings;
    // A body with zero mass gets no acceleration from forces, yet gravity still moves it because
    // it is added without regard to mass.
    glm::vec3 acceleration = b.force * inverseOrZero(s.mass);
    if (s.useGravity) acceleration += gravity;
    b.velocity += acceleration * dt;
    // Dividing instead of subtracting means drag can slow a body but never reverse it, however
    // long the step: speed 10 with drag 1 and dt 0.5 becomes 10 / 1.5, about 6.67.
    b.velocity /= 1.0f + std::max(s.drag, 0.0f) * dt;
    // Uses the velocity just updated, not the one from before the step; this semi-implicit order
    // is steadier than moving first.
    b.pose.position += b.velocity * dt;

    // I_world^-1 tau = R diag(1/I) R^T tau.
    glm::quat q = b.pose.rotation;
    // The inverse inertia is diagonal only in the body's own frame, so the torque is turned into
    // it, scaled there and turned back.
    glm::vec3 localTorque = glm::conjugate(q) * b.torque;
    b.angularVelocity += (q * (localTorque * b.inverseInertia)) * dt;
    b.angularVelocity /= 1.0f + std::max(s.angularDrag, 0.0f) * dt;
    float speed = glm::length(b.angularVelocity);
    // The axis is the angular velocity divided by its length, so a body at rest must be skipped to
    // avoid dividing by zero.
    if (speed > 0.0f && std::isfinite(speed)) {
        b.pose.rotation = normalised(glm::angleAxis(speed * dt, b.angularVelocity / speed) * q);
    }
}

bool PhysicsWorld::overlaps(const Collider& a, const Collider& b) const {
    // Sorting the two by kind means each combination is handled once. It relies on Kind placing
    // Sphere before Box and Box before HeightField.
    const Collider& lo = a.kind <= b.kind ? a : b;
    const Collider& hi = a.kind <= b.kind ? b : a;
    switch (lo.kind) {
        case Kind::Sphere:
            switch (hi.kind) {
                case Kind::Sphere: return physics::overlaps(lo.sphere, hi.sphere);
                case Kind::Box: return physics::overlaps(lo.sphere, hi.box);
                case Kind::HeightField: return physics::overlaps(lo.sphere, hi.field);
                default: return false;
            }
        case Kind::Box:
            switch (hi.kind) {
                case Kind::Box: return physics::overlaps(lo.box, hi.box);
                case Kind::HeightField: return physics::overlaps(lo.box, hi.field);
                default: return false;
            }
        default:
            return false;  // terrain against terrain, or an empty shape
    }
}

void PhysicsWorld::step(float dt) {
    // A zero, negative or non-finite dt moves nothing, but overlaps are still refreshed and the
    // gathered forces still cleared.
    if (dt > 0.0f && std::isfinite(dt)) {
        for (Body& b : bodies_) {
            // Kinematic bodies are moved only by setting their pose; their velocity is stored but
            // not integrated.
            if (!b.alive || !b.enabled || b.settings.isKinematic) continue;
            integrate(b, dt);
            placeBodyColliders(b);
        }
    }

    nextOverlapping_.clear();
    broadPhase_.findPairs([this](uint32_t a, uint32_t b) {
        const Collider& ca = colliders_[a];
        const Collider& cb = colliders_[b];
        // Two solids are skipped, as overlaps serve only to report triggers and no contact
        // response is computed here.
        if (!ca.trigger && !cb.trigger) return;
        // Colliders of one body move together, so their overlap is not an event. Static colliders
        // share kNoSlot and must not be taken for one body, hence the first test.
        if (ca.body != kNoSlot && ca.body == cb.body) return;
        if (overlaps(ca, cb)) nextOverlapping_.push_back(pairKey(colliderId(a), colliderId(b)));
    });
    // Both key lists must be sorted for the single forward pass below.
    std::sort(nextOverlapping_.begin(), nextOverlapping_.end());

    enters_.clear();
    auto previous = overlapping_.begin();
    // Keys absent from the previous step are enters: with 3 and 7 before and 3, 5, 7 and 9 now, 5
    // and 9 are reported. Pairs that ended are passed over without an event.
    for (uint64_t key : nextOverlapping_) {
        while (previous != overlapping_.end() && *previous < key) ++previous;
        if (previous == overlapping_.end() || *previous != key) {
            enters_.push_back({static_cast<ColliderId>(key >> 32), static_cast<ColliderId>(key & 0xFFFFFFFFu)});
        }
    }
    std::swap(overlapping_, nextOverlapping_);
    // Both buffers take turns; keep them equally large so neither grows again later.
    if (nextOverlapping_.capacity() < overlapping_.capacity()) nextOverlapping_.reserve(overlapping_.capacity());

    // Includes disabled and kinematic bodies, so forces added to them do not build up and act
    // later.
    for (Body& b : bodies_) {
        b.force = glm::vec3(0.0f);
        b.torque = glm::vec3(0.0f);
    }
}

// ---- ray casts ---------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance) const {
    float length = glm::length(direction);
    // The negated comparisons also refuse NaN. A maxDistance of zero or infinity is accepted.
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance >= 0.0f)) return std::nullopt;
    Ray ray{origin, direction / length, maxDistance};
    // A zero component of the direction becomes infinity here, which the bounds test receives as
    // the inverse for that axis.
    glm::vec3 inverse = 1.0f / ray.direction;
    uint32_t best = kNoSlot;
    ShapeHit bestHit{};
    // Goes through the solids one by one instead of asking the broad phase; triggers and inactive
    // colliders are not in this list.
    for (uint32_t slot : solids_) {
        const Collider& c = colliders_[slot];
        if (!rayHitsAabb(ray, inverse, c.aabb)) continue;
        ShapeHit hit;
        bool found = false;
        switch (c.kind) {
            case Kind::Sphere: found = physics::raycast(ray, c.sphere, hit); break;
            case Kind::Box: found = physics::raycast(ray, c.box, hit); break;
            case Kind::HeightField: found = physics::raycast(ray, c.field, hit); break;
            case Kind::Empty: break;
        }
        if (found && (best == kNoSlot || hit.distance < bestHit.distance)) {
            best = slot;
            bestHit = hit;
            // Shortening the ray to the best hit lets the bounds test reject colliders that lie
            // farther away. At equal distance the earlier entry in solids_ is kept.
            ray.maxDistance = hit.distance;
        }
    }
    if (best == kNoSlot) return std::nullopt;
    return RayHit{bestHit.distance, ray.origin + ray.direction * bestHit.distance, bestHit.normal, colliderId(best)};
}

}  // namespace sky::physics
