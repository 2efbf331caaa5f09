#pragma once
// A scene object: a name, a layer, an active flag, a Transform and components. A GameObject
// owns its components and its child objects; a scene owns its root objects. Create objects
// with GameObject::Create (into the active scene) or Instantiate; never with new.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
public:
    ~GameObject() override;

    // A new active object at the root of the active scene (or under `parent`).
    static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);
    // For loaders and Instantiate: an object placed under `parent` (or at the root of `scene`)
    // with no hooks run and not yet active in the hierarchy; once the whole hierarchy is built
    // the caller activates it with Runtime::ActivateHierarchy.
    static GameObject* CreateUnactivated(std::string name, Transform* parent, Scene* scene);
    // The first active object with this name, or the object at this path ("Root/Child/Leaf";
    // a leading '/' anchors at a root). Searches every loaded scene.
    static GameObject* Find(std::string_view nameOrPath);

    Transform* transform() const { return transform_; }
    Scene* scene() const;

    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable/OnDisable (and first Awake) on the subtree whose state changes; deactivation
    // stops the routines of its behaviours.
    void SetActive(bool active);

    // Adds a component; Awake and OnEnable run at once if the object is active.
    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(TypeInfo::Of<T>(), std::make_unique<T>()));
    }
    Component* AddComponent(const TypeInfo& type);
    // Adds a component made elsewhere (by the scene loader or Instantiate).
    Component* AddComponent(const TypeInfo& type, std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->parent_) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const GameObject* o = this; o; o = o->parent_) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            for (auto* t : o->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the method declared under this name on every component of this object that has it
    // (on ancestors too, with SendMessageUpwards; on descendants with BroadcastMessage).
    // With RequireReceiver, a message nobody takes is logged as an error.
    void SendMessage(std::string_view method, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessageUpwards(std::string_view method, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void BroadcastMessage(std::string_view method, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // Hierarchy access for the Transform and the runtime.
    GameObject* parentObject() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& childObjects() const { return children_; }

    // Whether Awake has run on this object's components (it had been active).
    bool awoken() const { return awoken_; }

private:
    friend class Transform;
    friend class Scene;
    friend class Runtime;
    friend class SceneManager;
    friend struct SceneManagerAccess;
    friend class Object;
    friend class InstantiateAccess;
    explicit GameObject(std::string name);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& child : children_) child->CollectInChildren(out, includeInactive);
    }
    int SendToComponents(std::string_view method, const MessageArg& arg);

    Transform* transform_ = nullptr;  // always components_[0]
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool awoken_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
