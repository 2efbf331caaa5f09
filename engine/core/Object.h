#pragma once
// Base of everything that lives in a scene (objects and components): a name, a unique id and
// the anchor that weak handles (Ref<T>) observe. Objects are owned by their scene or parent
// object; nothing else owns them.

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Component;
class Transform;
struct Vector3;
struct Quaternion;

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return instanceId_; }
    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // Destroys the object at the end of the current frame, or `delay` game seconds later.
    // Destroying a component removes it from its object; destroying an object removes it
    // with its components and children.
    static void Destroy(Object* object, float delay = 0.f);
    // Destroys at once. Not to be used on an object whose hook is running further up the stack.
    static void DestroyImmediate(Object* object);
    // True once Destroy was called (the object is still reachable until the end of the frame).
    bool IsDestroyRequested() const { return destroyRequested_; }

    // Deep copy of an object (or of a component's object) with its children and components.
    // References inside the copied hierarchy point to the copies; references outside stay.
    static GameObject* Instantiate(const GameObject* original);
    static GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays = false);
    static GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent = nullptr);
    // Copies a component's whole object and returns the copy of that component.
    template <class T>
        requires(!std::is_same_v<T, GameObject>)
    static T* Instantiate(const T* original, Transform* parent = nullptr) {
        return static_cast<T*>(InstantiateComponent(original, parent, nullptr, nullptr));
    }
    template <class T>
        requires(!std::is_same_v<T, GameObject>)
    static T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr) {
        return static_cast<T*>(InstantiateComponent(original, parent, &position, &rotation));
    }

protected:
    std::string name_;

private:
    static Component* InstantiateComponent(const Component* original, Transform* parent, const Vector3* position,
                                           const Quaternion* rotation);

private:
    template <class T>
    friend class Ref;
    friend class GameObject;
    friend class Runtime;
    std::shared_ptr<detail::Anchor> anchor_;
    int instanceId_;
    bool destroyRequested_ = false;
    bool destroying_ = false;  // its destruction is under way (hooks of it are running)

protected:
    // Called by the owner right before the memory goes: handles read empty from here on.
    void Detach() { anchor_->target = nullptr; }
};

template <class T>
Ref<T>::Ref(T* object) {
    if (object) {
        anchor_ = static_cast<const Object*>(object)->anchor_;
        ptr_ = object;
    }
}

}  // namespace engine
