#pragma once
// Every engine object (game objects and components) has a slot in one registry. A handle is the
// slot index plus the slot's generation, so a handle to a destroyed object resolves to nothing
// instead of to freed memory. Timed calls, routines and reference fields all hold handles.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const Handle&) const = default;
    explicit operator bool() const { return generation != 0; }
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle handle() const { return handle_; }
    // True from construction until the object is actually destroyed (end of frame after Destroy).
    bool alive() const { return handle_.generation != 0; }
    // True once Destroy was asked for, even before the object is gone.
    bool destroyRequested() const { return destroyRequested_; }

    // Resolves a handle; nullptr when the object is gone.
    static Object* Resolve(Handle h);

  private:
    friend class World;
    Handle handle_;
    bool destroyRequested_ = false;
};

// A weak reference through a handle. Dereferencing a reference to a destroyed object gives
// nullptr, the way a destroyed engine object compares equal to null.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return static_cast<T*>(Object::Resolve(h_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    Handle handle() const { return h_; }

  private:
    Handle h_;
};

}  // namespace engine
