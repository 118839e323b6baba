#pragma once
#include <cstdint>
#include <string_view>

#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/type_registry.h"

namespace sky {

class GameObject;
class Transform;
class World;
class Collider;
class HookList;

// The hooks a frame calls from lists of the components that have them.
enum class Hook : uint8_t { FixedUpdate, Update, LateUpdate, Focus };
inline constexpr size_t kListedHooks = 4;

namespace detail {
struct HookLink {
    Component* prev = nullptr;
    Component* next = nullptr;
    uint64_t stamp = 0;  // when it went in
    bool linked = false;
};
}  // namespace detail

// A behaviour on a scene object. The world calls the hooks; see ARCHITECTURE.md for the
// order within a frame.
class Component {
public:
    using HandleBase = Component;
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo* type() const { return type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* getComponent() const;

    // Calls the registered operation `op` of this component after `delay` seconds of
    // scaled time. Cancelled when the component is destroyed; runs while it is disabled.
    void invoke(std::string_view op, float delay);
    void cancelInvoke(std::string_view op);
    void cancelInvoke();
    bool isInvoking(std::string_view op) const;

    // Starts a timed routine that runs while this component's object is live.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    HandleTable::Handle handle() const { return handle_; }

protected:
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onDestroy() {}

private:
    // Override these (in any section) to be called; the world calls only the components
    // whose type has them. The base versions tell it a type has not, so nobody calls them.
    virtual void onFixedUpdate();
    virtual void onUpdate();
    virtual void onLateUpdate();
    virtual void onFocus(bool focused);

    friend class World;
    friend class GameObject;
    friend class SceneLoader;
    friend class HookList;
    detail::HookLink hookLinks_[kListedHooks];
    uint8_t lacksHooks_ = 0;  // bit per Hook: the base version ran
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    HandleTable::Handle handle_;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
    bool startPending_ = false;
    bool started_ = false;
    bool destroyPending_ = false;
    bool removed_ = false;
};

}  // namespace sky

// Components always come with their objects (and the decoding of references to them).
#include "engine/game_object.h"
