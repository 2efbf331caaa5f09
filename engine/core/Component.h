#pragma once
// A component: a piece of behaviour or data attached to one GameObject, owned by it.
// Lifecycle hooks (Awake, OnEnable, OnDisable, OnDestroy) are called by the runtime in the
// reference order; Behaviour adds the enabled flag and the per-frame hooks.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Behaviour;
class Transform;
struct Collision;
class Collider;

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const override;
    void SetName(std::string name) override;
    const TypeInfo& type() const { return *type_; }

    // Shortcuts to the owning object's lookups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    void SendMessage(std::string_view method, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver) const;
    void SendMessageUpwards(std::string_view method, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

    // Lifecycle. Awake runs once when the object is first active (or at creation if it is);
    // OnEnable/OnDisable follow the component being enabled and active in the hierarchy;
    // OnDestroy runs when destroyed, if Awake ran.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Whether the component takes part (Behaviours can be disabled; other components cannot).
    virtual bool enabledSelf() const { return true; }
    // This component as a Behaviour, or null: what a dynamic_cast would give, for loops that
    // ask every component of an object many times a step (collision callbacks).
    virtual Behaviour* AsBehaviour() { return nullptr; }

    // Subscribes for the rest of this component's life: the callback runs only while the
    // component exists and is removed from the list when the component is destroyed. For
    // subscriptions that end earlier, use the event's Add and Remove.
    template <class... A>
    void Subscribe(Event<A...>& event, std::type_identity_t<std::function<void(A...)>> callback) {
        ownedSubscriptions_.push_back(event.AddOwned(std::move(callback), this));
    }
    template <class C, class... A>
        requires std::is_base_of_v<Component, C>
    void Subscribe(Event<A...>& event, void (C::*method)(A...)) {
        C* self = static_cast<C*>(this);
        Subscribe(event, [self, method](A... args) { (self->*method)(std::forward<A>(args)...); });
    }

    ~Component() override;

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    std::vector<OwnedSubscription> ownedSubscriptions_;
};

// `c` as a T, or null. For a final T (nothing derives from it) that is a comparison of the
// dynamic type, a fraction of a dynamic_cast's cost in loops that look at every component of
// many objects each step.
template <class T>
T* ComponentCast(Component* c) {
    if constexpr (std::is_final_v<T>)
        return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

}  // namespace engine
