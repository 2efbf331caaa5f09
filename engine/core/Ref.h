#pragma once
// Weak handles to engine objects. A handle reads as empty (nullptr, false) once its target
// is destroyed, so code that keeps references to other objects across frames never touches
// freed memory. Use Ref<T> for every reference that outlives the current call.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// Shared by an object and every handle to it; the object clears `target` when it dies.
struct Anchor {
    Object* target = nullptr;
};
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object);  // defined in Object.h
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : anchor_(other.anchor_), ptr_(other.ptr_) {}

    T* get() const { return anchor_ && anchor_->target ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    // Same target (or both empty/destroyed), like comparing the reference engine's objects.
    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    // True when the handle was set to an object, whether or not that object still lives.
    bool WasSet() const { return anchor_ != nullptr; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<detail::Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace engine
