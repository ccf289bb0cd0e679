#pragma once
// Base of every engine object (game objects and components) and the weak handle `Ref<T>`.
// A Ref reads as null once its object has been destroyed (at the end of the frame in which
// Destroy was called), so game code keeps Refs across frames, never raw pointers.
#include <cstdint>
#include <string>
#include <type_traits>

namespace kezo::platform {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object& other);
    Object& operator=(const Object&) { return *this; }

    // Slot of this object in the handle table; stable for the object's life.
    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }

    // Looks up a live object by handle; nullptr when it has been destroyed.
    static Object* Resolve(uint32_t index, uint32_t generation);

  private:
    void Register();
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// Weak handle to an engine object. Cheap to copy; compares equal to nullptr once destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* object) {
        if (object) {
            index_ = object->handleIndex();
            generation_ = object->handleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : index_(other.index_), generation_(other.generation_) {}

    // The object, or nullptr when none or destroyed.
    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(Object::Resolve(index_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return get() == other.get();
    }
    bool operator==(const T* other) const { return get() == other; }
    // An exact match for a plain pointer, which clang would otherwise find as close as the built-in
    // pointer comparison through operator T*.
    bool operator==(T* other) const { return get() == other; }

    // True when the handle was set to an object, even if that object is gone now.
    bool wasAssigned() const { return generation_ != 0; }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }
    static Ref FromHandle(uint32_t index, uint32_t generation) {
        Ref r;
        r.index_ = index;
        r.generation_ = generation;
        return r;
    }

  private:
    template <class U>
    friend class Ref;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace kezo::platform
