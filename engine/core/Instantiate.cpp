// Instantiate: a deep copy of an object hierarchy through the declared fields of its
// components. Copies are built without running hooks; references that point into the copied
// hierarchy are redirected to the copies; then the copy is placed and activated, so Awake and
// OnEnable see a complete object.

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
// What one clone run gathers: `map` leads from each source object or component to its copy, and
// `components` lists the component pairs whose fields are still to be copied.
struct CloneJob {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> components;
};

// The source hierarchy in pre-order, taken before anything is made: the copy may be placed
// inside the original (under itself or a descendant) without being copied again.
void CollectTree(const GameObject* src, std::vector<const GameObject*>& out) {
    out.push_back(src);
    for (auto& child : src->childObjects()) CollectTree(child.get(), out);
}

// Builds the copies without field values. Sources come in pre-order, so a parent's copy is in the
// map before its children look it up with at(), which would throw on a missing entry.
GameObject* CloneTree(const GameObject* original, Transform* parent, Scene* scene, CloneJob& job) {
    std::vector<const GameObject*> sources;
    CollectTree(original, sources);
    GameObject* root = nullptr;
    for (const GameObject* src : sources) {
        const bool isRoot = src == original;
        Transform* under =
            isRoot ? parent : static_cast<GameObject*>(job.map.at(src->parentObject()))->transform();
        GameObject* dst =
            GameObject::CreateUnactivated(isRoot ? src->name() + "(Clone)" : src->name(), under, scene);
        if (isRoot) root = dst;
        job.map[src] = dst;
        const auto& comps = src->components();
        for (size_t i = 0; i < comps.size(); ++i) {
            const Component* c = comps[i].get();
            // CreateUnactivated has already made a plain Transform, so that one is paired up. A
            // specialised transform has another type and goes through AddComponent below, which
            // puts it in slot 0 instead.
            if (i == 0 && &c->type() == &TypeInfo::Of<Transform>()) {
                job.map[c] = dst->transform();
                job.components.emplace_back(c, dst->transform());
                continue;
            }
            auto made = c->type().Create();
            if (!made) {
                Debug::LogWarning("Instantiate: component '" + c->type().name() + "' of '" + src->name() +
                                  "' cannot be copied and was left out");
                // With no map entry, a skipped component that was the wanted one gives the caller
                // null.
                continue;
            }
            // Runs no hooks, since the new object is not yet active in the hierarchy.
            Component* copy = dst->AddComponent(c->type(), std::move(made));
            job.map[c] = copy;
            job.components.emplace_back(c, copy);
        }
    }
    return root;
}
}  // namespace

class InstantiateAccess {
public:
    // The order of steps matters: build all copies, copy fields, copy object state, place the
    // root, and activate last. When `wanted` is given, its copy is handed back through
    // `wantedCopy`.
    static GameObject* Clone(const GameObject* original, Transform* parent, const Vector3* position,
                             const Quaternion* rotation, bool worldPositionStays, const Component* wanted = nullptr,
                             Component** wantedCopy = nullptr) {
        if (!original) {
            Debug::LogError("The Object you want to instantiate is null.");
            return nullptr;
        }
        Runtime& rt = Runtime::Current();
        Scene* scene = parent ? parent->gameObject()->scene() : SceneManager::GetActiveScene();
        if (!scene) scene = SceneManager::CreateScene("Untitled");
        CloneJob job;
        GameObject* root = CloneTree(original, parent, scene, job);
        for (auto& [s, d] : job.components) {
            // Waits until the whole tree is built, because a field may refer to an object that
            // comes later in it, and copy needs the full map to redirect such references.
            for (const FieldInfo& f : s->type().fields()) f.copy(static_cast<const void*>(s), static_cast<void*>(d), job.map);
        }
        // Object state: names, layers, active flags, enabled flags and local poses.
        for (auto& [s, d] : job.map) {
            if (auto* so = dynamic_cast<const GameObject*>(s)) {
                auto* dobj = static_cast<GameObject*>(d);
                // Written straight to the fields: SetLayer would raise the layer event, and
                // SetActive could start activation before the copy is complete.
                dobj->layer_ = so->layer_;
                dobj->activeSelf_ = so->activeSelf_;
                Transform* st = so->transform();
                Transform* dt = dobj->transform();
                dt->localPosition_ = st->localPosition_;
                dt->localRotation_ = st->localRotation_;
                dt->localScale_ = st->localScale_;
                dt->MarkWorldDirty();
            } else if (auto* sb = dynamic_cast<const Behaviour*>(s)) {
                static_cast<Behaviour*>(d)->enabled_ = sb->enabled_;
            }
        }
        if (wanted && wantedCopy) {
            auto it = job.map.find(wanted);
            *wantedCopy = it == job.map.end() ? nullptr : static_cast<Component*>(it->second);
        }
        Transform* rt0 = root->transform();
        // A given pose is applied in world space. Otherwise the root takes the original's world
        // pose if it has no parent or worldPositionStays is set. For example, an original at local
        // x = 2 under an unrotated, unscaled parent at x = 3 is copied to x = 5, where its local
        // pose alone would put it at 2. In the remaining case the copied local pose stands,
        // relative to the new parent.
        if (position && rotation) {
            rt0->SetPositionAndRotation(*position, *rotation);
        } else if (!parent || worldPositionStays) {
            rt0->SetPositionAndRotation(original->transform()->position(), original->transform()->rotation());
        }
        // Awake may destroy the copy (or the wanted component): hand back null then.
        Ref<GameObject> alive(root);
        Ref<Component> wantedAlive(wantedCopy ? *wantedCopy : nullptr);
        rt.ActivateHierarchy(root);
        if (wantedCopy) *wantedCopy = wantedAlive.get();
        return alive.get();
    }
};

// Copies the whole object that holds `original`, children included, and returns the matching
// component of the copy. With a parent and no pose, the local pose is kept, as worldPositionStays
// is then false.
Component* Object::InstantiateComponent(const Component* original, Transform* parent, const Vector3* position,
                                        const Quaternion* rotation) {
    if (!original || !original->gameObject()) {
        Debug::LogError("The Object you want to instantiate is null.");
        return nullptr;
    }
    Component* copy = nullptr;
    InstantiateAccess::Clone(original->gameObject(), parent, position, rotation, parent == nullptr, original, &copy);
    return copy;
}

GameObject* Object::Instantiate(const GameObject* original) {
    return InstantiateAccess::Clone(original, nullptr, nullptr, nullptr, true);
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return InstantiateAccess::Clone(original, parent, nullptr, nullptr, worldPositionStays);
}

// The position and rotation are in world space even under a parent. Both are given, so the final
// false is not consulted.
GameObject* Object::Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    return InstantiateAccess::Clone(original, parent, &position, &rotation, false);
}

}  // namespace engine
