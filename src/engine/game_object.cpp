/*
 * Keeps the transform tree consistent and brings new components into the world. A setter changes a
 * local value and calls touch(), which raises the version of the whole subtree; matrices and
 * rotations are rebuilt only when next read with a stale version. setParent() relinks an object
 * between parents and scene roots, then lets physics and activation catch up. Both addComponent()
 * forms end in attach().
 */
#include "engine/game_object.h"

#include <algorithm>

#include "engine/physics/physics_components.h"
#include "engine/world.h"

namespace sky {

// ---- Transform -------------------------------------------------------------------------

void Transform::touch() {
    // Children are touched too because each cache compares only its own transform's version; a
    // child left out would keep serving a world pose built from the old parent.
    ++version_;
    if (!owner_.physicsColliders_.empty()) owner_.world_.physics().objectMoved(owner_);
    for (Transform* c : children_) c->touch();
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    touch();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    touch();
}

const glm::mat4& Transform::localToWorld() const {
    if (localToWorldAt_ != version_) {
        // Applied right to left: scale, then rotation, then translation. With scale 2, no rotation
        // and position (5, 0, 0), the local point (1, 0, 0) lands at (7, 0, 0).
        glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
        localToWorld_ = parent_ ? parent_->localToWorld() * m : m;
        localToWorldAt_ = version_;
    }
    return localToWorld_;
}

const glm::mat4& Transform::worldToLocal() const {
    if (worldToLocalAt_ != version_) {
        worldToLocal_ = glm::inverse(localToWorld());
        worldToLocalAt_ = version_;
    }
    return worldToLocal_;
}

Vec3 Transform::position() const {
    // A transform's own rotation and scale do not move its origin, so the parent's matrix alone is
    // enough.
    if (!parent_) return localPosition_;
    return parent_->transformPoint(localPosition_);
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (rotationAt_ != version_) {
        // Composed from rotations rather than taken from the matrix, so scale never gets into it.
        rotation_ = parent_->rotation() * localRotation_;
        rotationAt_ = version_;
    }
    return rotation_;
}

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quat& q) {
    // World rotation is parent * local, so the local part is inverse(parent) * q.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vec3 Transform::transformPoint(const Vec3& p) const {
    return Vec3(localToWorld() * glm::vec4(p, 1.0f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocal() * glm::vec4(p, 1.0f));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* t = parent; t; t = t->parent_)
        if (t == this) return;  // would make a cycle
    // The world pose has to be read before the links change, as it is derived through the old
    // parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    GameObject& me = owner_;
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (me.scene_) {
        std::erase(me.scene_->roots, &me);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        // A child takes its new parent's scene; an object moved to the root keeps the scene it had
        // and joins that scene's roots.
        me.scene_ = parent_->owner_.scene_;
    } else if (me.scene_) {
        me.scene_->roots.push_back(&me);
    }
    // Position and rotation are kept, but localScale_ is not adjusted, so the world size can
    // change under a scaled parent. The fields are written directly so that the single touch()
    // below covers everything.
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->inverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * worldRot) : worldRot;
    }
    touch();
    // An object still loading, or one that has no handle yet, skips these updates.
    if (!me.loading_ && me.handle_.generation != 0) {
        me.world_.physics().bodiesChanged(me);  // a body above its colliders may be another now
        me.world_.refreshActivation(me);
    }
}

// ---- GameObject ------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->gameObject().name_ + "/" + p;
    return p;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!loading_) world_.refreshActivation(*this);
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    // Components without a type are passed over; the first match in order of attachment wins.
    for (auto& c : components_)
        if (c->type_ && c->type_->isA(type)) return c.get();
    return nullptr;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component stored before the world hears of it, so registration and
    // waking can already reach its object.
    raw->object_ = this;
    components_.push_back(std::move(c));
    world_.registerComponent(*raw);
    world_.wake(*raw);
}

Component& GameObject::addComponent(const TypeInfo& type) {
    auto c = type.create();
    Component& ref = *c;
    // Set before attach(), so the type is known when the world registers the component.
    c->type_ = &type;
    attach(std::move(c));
    return ref;
}

}  // namespace sky
