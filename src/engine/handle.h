#pragma once
// Weak handles: a destroyed object reads as empty, never as a dangling pointer.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sky {

class HandleTable {
public:
    struct Handle {
        uint32_t slot = 0;
        uint32_t generation = 0;  // 0 is never live
    };
    static HandleTable& instance();
    Handle acquire(void* object);
    void release(Handle h);
    void* lookup(Handle h) const {
        if (h.generation == 0 || h.slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.slot];
        return s.generation == h.generation ? s.object : nullptr;
    }

private:
    struct Slot {
        void* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// A weak reference to a GameObject or a component of type T.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) handle_ = object->handle();
    }
    // Both refer to one object, registered under its common base pointer.
    template <class U>
    Ref(const Ref<U>& other) requires std::is_convertible_v<U*, T*> : handle_(other.handle_) {}

    T* get() const {
        void* p = HandleTable::instance().lookup(handle_);
        return static_cast<T*>(static_cast<typename T::HandleBase*>(p));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const {
        return handle_.slot == o.handle_.slot && handle_.generation == o.handle_.generation;
    }

private:
    template <class U>
    friend class Ref;
    HandleTable::Handle handle_;
};

}  // namespace sky
