/*
 * Builds, searches, changes and tears down the tree of scene objects. Creation takes two steps:
 * CreateUnactivated links the object into its parent or scene, which owns it from then on, and the
 * runtime activates it afterwards, so hooks find it already in place. While the object lives,
 * component 0 is its Transform and transform_ points at it. Hooks and message handlers may destroy
 * components, so AddComponent and the message methods hold Ref handles across those calls.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace engine {

// The Transform is put in by hand because AddComponent copies the pose from transform_ when it is
// given a transform, and so needs one to be there already.
GameObject::GameObject(std::string name) {
    name_ = std::move(name);
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->type_ = &TypeInfo::Of<Transform>();
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components in reverse order, the Transform last: handles to any of
    // them read empty from the moment each goes.
    while (!children_.empty()) children_.pop_back();
    while (components_.size() > 1) components_.pop_back();
    transform_ = nullptr;
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Scene* scene = nullptr;
    if (!parent) {
        scene = SceneManager::GetActiveScene();
        if (!scene) scene = SceneManager::CreateScene("Untitled");
    }
    GameObject* go = CreateUnactivated(std::move(name), parent, scene);
    go->transform_->MarkWorldDirty();
    // Active at once unless the parent is not (activation checks that).
    Runtime::Current().ActivateHierarchy(go);
    return go;
}

// With a parent, `scene` is ignored and the parent's scene is used. Without one, `scene` must not
// be null, since the new object is stored among its roots.
GameObject* GameObject::CreateUnactivated(std::string name, Transform* parent, Scene* scene) {
    std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
    GameObject* go = owned.get();
    if (parent) {
        GameObject* p = parent->gameObject();
        go->parent_ = p;
        go->scene_ = p->scene_;
        p->children_.push_back(std::move(owned));
    } else {
        go->scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    return go;
}

namespace {
// Matches one path segment per level: for "A/B", head is "A" and the call below looks for "B"
// among the children of A. If that fails, the loop goes on to the next sibling named "A". Active
// state is not checked here but by the caller.
GameObject* FindByPath(const std::vector<std::unique_ptr<GameObject>>& level, std::string_view path) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& o : level) {
        if (o->name() != head) continue;
        if (slash == std::string_view::npos) return o.get();
        if (auto* found = FindByPath(o->childObjects(), path.substr(slash + 1))) return found;
    }
    return nullptr;
}
// Depth first, a parent before its children. An inactive object ends the search of its whole
// subtree.
GameObject* FindByName(const std::vector<std::unique_ptr<GameObject>>& level, std::string_view name) {
    for (auto& o : level) {
        if (!o->activeInHierarchy()) continue;
        if (o->name() == name) return o.get();
        if (auto* found = FindByName(o->childObjects(), name)) return found;
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (!Runtime::Exists() || nameOrPath.empty()) return nullptr;
    auto& scenes = Runtime::Current().scenes();
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    // "/Root" still counts as a path after the slash is cut, so it matches roots only, while plain
    // "Root" is searched by name at any depth.
    if (isPath && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    for (auto& s : scenes) {
        if (!s->isLoaded()) continue;
        GameObject* found = isPath ? FindByPath(s->roots_, nameOrPath) : FindByName(s->roots_, nameOrPath);
        if (found && found->activeInHierarchy()) return found;
    }
    return nullptr;
}

Scene* GameObject::scene() const { return scene_; }

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= Layers::kCount) {
        Debug::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    if (layer_ == layer) return;
    // Stored before the event is raised, so that handlers read the new layer.
    layer_ = layer;
    Layers::changed().Invoke(this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent to ask, so being in a scene counts as an active parent. Under an
    // inactive parent only the flag changes and no activation or deactivation is started.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr);
    if (!parentActive) return;
    Runtime& rt = Runtime::Current();
    if (active)
        rt.ActivateHierarchy(this);
    else
        rt.DeactivateHierarchy(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    auto c = type.Create();
    if (!c) {
        Debug::LogError("Cannot add component of type '" + type.name() + "'");
        return nullptr;
    }
    return AddComponent(type, std::move(c));
}

// Takes ownership of `component`, which must not be null. Its object and type are set before
// anything else, because activation may run hooks that use them.
Component* GameObject::AddComponent(const TypeInfo& type, std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->type_ = &type;
    if (auto* t = dynamic_cast<Transform*>(c)) {
        // A specialised transform (a UI rect) takes the place of the plain one, keeping the pose.
        t->localPosition_ = transform_->localPosition_;
        t->localRotation_ = transform_->localRotation_;
        t->localScale_ = transform_->localScale_;
        t->MarkWorldDirty();
        // This frees the old Transform, so its pose has to be read before this line and transform_
        // repointed right after it. Slot 0 is reused to keep the Transform first.
        components_[0] = std::move(component);
        transform_ = t;
    } else {
        components_.push_back(std::move(component));
    }
    // Its Awake may have destroyed it: hand back null then, never a freed component.
    Ref<Component> ref(c);
    if (activeInHierarchy_) Runtime::Current().ActivateComponent(c);
    return ref.get();
}

// Works on a snapshot of handles, as a handler may add or remove components and so invalidate an
// iteration over components_. A component destroyed on the way reads null and is skipped; one
// added on the way does not get this message. The result counts the calls whose invoke returned
// true.
int GameObject::SendToComponents(std::string_view method, const MessageArg& arg) {
    int received = 0;
    std::vector<Ref<Component>> snapshot;
    snapshot.reserve(components_.size());
    for (auto& c : components_) snapshot.emplace_back(c.get());
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c) continue;
        const MethodInfo* m = c->type().FindMethod(method);
        if (!m) continue;
        bool ok = false;
        Runtime::GuardedCall(c, m->name.c_str(), [&] { ok = m->invoke(*c, arg); });
        if (ok) ++received;
    }
    return received;
}

void GameObject::SendMessage(std::string_view method, const MessageArg& arg, SendMessageOptions options) {
    int n = SendToComponents(method, arg);
    if (n == 0 && options == SendMessageOptions::RequireReceiver)
        Debug::LogError("SendMessage " + std::string(method) + " has no receiver!");
}

void GameObject::SendMessageUpwards(std::string_view method, const MessageArg& arg, SendMessageOptions options) {
    int n = 0;
    for (Ref<GameObject> o(this); o; o = o->parent_) n += o->SendToComponents(method, arg);
    if (n == 0 && options == SendMessageOptions::RequireReceiver)
        Debug::LogError("SendMessage " + std::string(method) + " has no receiver!");
}

void GameObject::BroadcastMessage(std::string_view method, const MessageArg& arg, SendMessageOptions options) {
    int n = 0;
    std::vector<Ref<GameObject>> stack{Ref<GameObject>(this)};
    while (!stack.empty()) {
        Ref<GameObject> o = stack.back();
        stack.pop_back();
        if (!o) continue;
        n += o->SendToComponents(method, arg);
        // Tested again because a handler may just have destroyed this object.
        if (!o) continue;
        // Pushed in reverse so that they pop in order: children A and B go on as B, A, then A and
        // all its descendants are served before B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.emplace_back(it->get());
    }
    if (n == 0 && options == SendMessageOptions::RequireReceiver)
        Debug::LogError("BroadcastMessage " + std::string(method) + " has no receiver!");
}

}  // namespace engine
