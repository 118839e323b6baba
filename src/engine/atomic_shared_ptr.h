#pragma once
// A shared_ptr read and replaced from any thread: std::atomic<std::shared_ptr<T>> where the
// standard library has it (libstdc++ 12), else the older free functions on a plain
// shared_ptr (the libc++ of Debian's emscripten). The same calls either way.
#include <atomic>
#include <memory>

namespace sky {

template <class T>
class AtomicSharedPtr {
public:
    explicit AtomicSharedPtr(std::shared_ptr<T> value) : value_(std::move(value)) {}
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

#if defined(__cpp_lib_atomic_shared_ptr)
    std::shared_ptr<T> load() const { return value_.load(); }
    void store(std::shared_ptr<T> next) { value_.store(std::move(next)); }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> next) {
        return value_.compare_exchange_weak(expected, std::move(next));
    }

private:
    std::atomic<std::shared_ptr<T>> value_;
#else
    std::shared_ptr<T> load() const { return std::atomic_load(&value_); }
    void store(std::shared_ptr<T> next) { std::atomic_store(&value_, std::move(next)); }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> next) {
        return std::atomic_compare_exchange_weak(&value_, &expected, std::move(next));
    }

private:
    std::shared_ptr<T> value_;
#endif
};

}  // namespace sky
