#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace sky {

// Only pointers and references to these are held here, so declarations are enough and the world's
// header need not be included.
class World;
class GameObject;
struct Scene;

// Position, rotation and scale relative to the parent. World values are derived on read
// and kept until this transform or an ancestor moves.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // An index out of range, negative ones included, gives nullptr.
    Transform* child(int i) const {
        return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
    }
    const std::vector<Transform*>& children() const { return children_; }
    // Moves under `parent` (nullptr: to the root), keeping the world pose by default.
    void setParent(Transform* parent, bool worldPositionStays = true);

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    // Each local setter also marks the whole subtree as moved; setLocalRotation() normalizes its
    // argument first.
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);

    Vec3 position() const;
    Quat rotation() const;
    // World setters convert into the parent's space and store a local value, so the object still
    // follows its parent afterwards.
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(eulerDegrees(degrees)); }

    // The axis and direction helpers use rotation only: scale and position have no effect, and a
    // direction keeps its length. Use transformPoint() where those must count.
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    const glm::mat4& localToWorld() const;
    const glm::mat4& worldToLocal() const;

    // Grows whenever this transform or an ancestor moves; caches compare against it.
    uint32_t version() const { return version_; }

private:
    friend class SceneLoader;
    friend class World;
    // Must follow any direct write to the local fields or the parent link, or the cached world
    // values stay stale.
    void touch();
    GameObject& owner_;
    // Parent and child links are plain pointers that own nothing; setParent() changes both ends
    // together.
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    // Starts at 1 while the cache stamps start at 0, so the first read of each world value
    // computes it.
    uint32_t version_ = 1;
    // World values as of a version (0: never worked out).
    mutable glm::mat4 localToWorld_{1.0f};
    mutable glm::mat4 worldToLocal_{1.0f};
    mutable Quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // Each cache has its own stamp, so reading a rotation does not force a matrix inverse. They
    // are mutable because const readers fill them.
    mutable uint32_t localToWorldAt_ = 0, worldToLocalAt_ = 0, rotationAt_ = 0;
};

// A named node in the scene that owns its components and its transform. It cannot be copied, since
// the transform keeps a reference to it and components point back at it.
class GameObject {
public:
    using HandleBase = GameObject;

    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return world_; }
    Scene* scene() const { return scene_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // Path from the scene root, names joined by '/'.
    std::string path() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroyed() const { return destroyPending_; }

    template <class T>
    T* getComponent() const {
        // Matches by dynamic_cast, so a base class finds a derived component; with several matches
        // the one attached first is returned.
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const;  // this object first, then the subtree in order
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out) const;
    // Matches through the registered type information instead of the C++ type.
    Component* getComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component of a registered type; its hooks run as for a scene's components.
    template <class T>
    T& addComponent() {
        auto c = std::make_unique<T>();
        T& ref = *c;
        // The component is registered and woken before the reference is returned, so values the
        // caller sets on it come after that.
        attach(std::move(c));
        return ref;
    }
    Component& addComponent(const TypeInfo& type);

    HandleTable::Handle handle() const { return handle_; }

private:
    friend class World;
    friend class Transform;
    friend class SceneLoader;
    friend class PhysicsScene;
    void attach(std::unique_ptr<Component> c);

    World& world_;
    Scene* scene_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    // Generation 0 means no handle has been given out yet; setParent() uses that to skip world
    // updates.
    HandleTable::Handle handle_;
    size_t ownerIndex_ = 0;  // where the world holds it
    std::vector<Collider*> physicsColliders_;  // its colliders registered with the physics scene
    // The object's own switch. setActive() changes only this and leaves the state in the hierarchy
    // to the world's refresh.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool survivesLoads_ = false;
    bool loading_ = false;  // being built by the scene loader: no hooks yet
    bool dead_ = false;
};

template <class T>
T* GameObject::getComponentInChildren() const {
    // Depth first: a child's whole subtree is searched before the next sibling. Active state is
    // not considered, so inactive objects are found too.
    if (auto* t = getComponent<T>()) return t;
    for (Transform* child : transform_.children())
        if (auto* t = child->gameObject().getComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out) const {
    // Matches are appended and `out` is not cleared, which lets the recursion share one vector.
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_.children()) child->gameObject().getComponentsInChildren(out);
}

}  // namespace sky

namespace sky {
template <class T>
T* Component::getComponent() const {
    // Needs the component to be attached already, since attach() is what sets object_.
    return object_->getComponent<T>();
}
}  // namespace sky
