/*
 * Turns a property name and an object into a pair of closures that read and write that property as
 * floats. One table for the whole process maps exact names and name prefixes to resolver
 * functions; the built-in entries go in on first use and other modules add theirs. Binding tries
 * the full name first and then, if that gives nothing, drops a one-letter suffix and wraps the
 * wider property. A mutex guards the table, but resolvers run after it is released.
 */
#include "engine/anim/AnimatedProperty.h"

#include <map>
#include <mutex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {
namespace {

struct Entry {
    // Answers ComponentsOf without an object at hand. Bind goes by the count in the binding the
    // resolver returns, so the two have to agree.
    int components = 0;
    AnimatedProperty::Resolver resolver;
};

struct Registry {
    // The transparent comparator lets find() take a string_view without building a string.
    std::map<std::string, Entry, std::less<>> named;
    // Searched in registration order and the first match wins, so a short prefix registered
    // earlier hides a longer one that starts with it.
    std::vector<std::pair<std::string, AnimatedProperty::PrefixResolver>> prefixes;
};

// Exact: the math type's == is approximate, and a clip's last key must land exactly.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The accessors are plain function pointers, so the lambdas passed in must not capture anything.
// Both closures look the transform up again on each call and leave the buffer or the object
// untouched when it is gone.
PropertyBinding Vector3Binding(Transform* t, Vector3 (*get)(const Transform&), void (*set)(Transform&, const Vector3&)) {
    Ref<Transform> ref(t);
    PropertyBinding b;
    b.components = 3;
    b.get = [ref, get](float* out) {
        Transform* tr = ref.get();
        if (!tr) return false;
        Vector3 v = get(*tr);
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
        return true;
    };
    b.set = [ref, set](const float* in) {
        Transform* tr = ref.get();
        if (!tr) return false;
        set(*tr, Vector3(in[0], in[1], in[2]));
        return true;
    };
    return b;
}

// Writes straight into the registry instead of calling Register, which would lock the mutex its
// caller already holds and re-enter Get() during its static initialisation.
void AddBuiltIns(Registry& r) {
    r.named["active"] = {1, [](GameObject* go) -> std::optional<PropertyBinding> {
                             Ref<GameObject> ref(go);
                             PropertyBinding b;
                             b.components = 1;
                             b.get = [ref](float* out) {
                                 if (!ref) return false;
                                 out[0] = ref->activeSelf() ? 1.f : 0.f;
                                 return true;
                             };
                             b.set = [ref](const float* in) {
                                 GameObject* o = ref.get();
                                 if (!o) return false;
                                 // A float has to become a flag: a linear track from 0 to 1
                                 // switches the object on just past the halfway point, and exactly
                                 // 0.5 still counts as off.
                                 bool on = in[0] > 0.5f;
                                 if (o->activeSelf() != on) o->SetActive(on);
                                 return true;
                             };
                             return b;
                         }};
    r.named["localPosition"] = {3, [](GameObject* go) -> std::optional<PropertyBinding> {
                                    return Vector3Binding(
                                        go->transform(), [](const Transform& t) { return t.localPosition(); },
                                        [](Transform& t, const Vector3& v) {
                                            if (!Same(t.localPosition(), v)) t.SetLocalPosition(v);
                                        });
                                }};
    r.named["localScale"] = {3, [](GameObject* go) -> std::optional<PropertyBinding> {
                                 return Vector3Binding(
                                     go->transform(), [](const Transform& t) { return t.localScale(); },
                                     [](Transform& t, const Vector3& v) {
                                         if (!Same(t.localScale(), v)) t.SetLocalScale(v);
                                     });
                             }};
    // Euler angles are read back in [0, 360): clips that rotate keep their own keys, so a
    // rotation from -180 to 0 turns the short way the designer asked for, not through 180.
    r.named["localEulerAngles"] = {3, [](GameObject* go) -> std::optional<PropertyBinding> {
                                       return Vector3Binding(
                                           go->transform(), [](const Transform& t) { return t.localEulerAngles(); },
                                           [](Transform& t, const Vector3& v) {
                                               // Written without the comparison the other two use:
                                               // a key of -90 reads back as 270, so comparing
                                               // angles would not tell whether the value had
                                               // changed.
                                               t.SetLocalRotation(Quaternion::Euler(v));
                                           });
                                   }};
}

// Callers hold Lock() while they use the result. The registry is never deleted, so its resolvers
// are not destroyed at exit.
Registry& Get() {
    static Registry* r = [] {
        auto* reg = new Registry();
        AddBuiltIns(*reg);
        return reg;
    }();
    return *r;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

// Splits "color.a" into ("color", 3); names without a component suffix give -1.
std::pair<std::string_view, int> SplitComponent(std::string_view name) {
    // The suffix must be exactly one character after the last dot: "a.b.x" splits into ("a.b", 0),
    // while "a.12" stays whole. The returned view points into the caller's text.
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 2 != name.size()) return {name, -1};
    switch (name[dot + 1]) {
        case 'x':
        case 'r':
            return {name.substr(0, dot), 0};
        case 'y':
        case 'g':
            return {name.substr(0, dot), 1};
        case 'z':
        case 'b':
            return {name.substr(0, dot), 2};
        case 'w':
        case 'a':
            return {name.substr(0, dot), 3};
        default:
            return {name, -1};
    }
}

// Binds the name as given, without looking at suffixes. The resolver is copied under the lock and
// called outside it, so it may itself register or bind properties without deadlocking, and a
// replacement made meanwhile cannot destroy it while it runs.
std::optional<PropertyBinding> BindWhole(GameObject* target, std::string_view name) {
    AnimatedProperty::Resolver resolver;
    AnimatedProperty::PrefixResolver prefixResolver;
    std::string_view rest;
    {
        std::lock_guard lock(Lock());
        Registry& r = Get();
        if (auto it = r.named.find(name); it != r.named.end()) {
            resolver = it->second.resolver;
        } else {
            for (auto& [prefix, pr] : r.prefixes) {
                // The name must be longer than the prefix, so the rest handed to the resolver is
                // never empty.
                if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
                    prefixResolver = pr;
                    rest = name.substr(prefix.size());
                    break;
                }
            }
        }
    }
    if (resolver) return resolver(target);
    if (prefixResolver) return prefixResolver(target, rest);
    return std::nullopt;
}

}  // namespace

// Bindings made earlier keep the closures they got; a replacement affects later Bind calls.
void AnimatedProperty::Register(std::string name, int components, Resolver resolver) {
    std::lock_guard lock(Lock());
    Get().named[std::move(name)] = {components, std::move(resolver)};
}

void AnimatedProperty::RegisterPrefix(std::string prefix, PrefixResolver resolver) {
    std::lock_guard lock(Lock());
    auto& list = Get().prefixes;
    // Replacing in place keeps the prefix's position, and so its precedence, in the search order.
    for (auto& [p, r] : list) {
        if (p == prefix) {
            r = std::move(resolver);
            return;
        }
    }
    list.emplace_back(std::move(prefix), std::move(resolver));
}

int AnimatedProperty::ComponentsOf(std::string_view name) {
    std::lock_guard lock(Lock());
    Registry& r = Get();
    // Relies on the lock taken above; the mutex is not recursive, so this must not lock again.
    auto lookup = [&](std::string_view n) -> int {
        if (auto it = r.named.find(n); it != r.named.end()) return it->second.components;
        for (auto& [prefix, pr] : r.prefixes)
            if (n.size() > prefix.size() && n.substr(0, prefix.size()) == prefix) return 4;
        return 0;
    };
    // A prefix match takes the whole name, suffix included, so "material.Tint.a" reports 4 here
    // and not 1.
    if (int whole = lookup(name); whole > 0) return whole;
    auto [base, component] = SplitComponent(name);
    if (component < 0) return 0;
    int n = lookup(base);
    // "localScale.y" is component 1 of 3 and gives 1; "localScale.w" is component 3 of 3, out of
    // range, and gives 0 like an unknown name.
    return n > component ? 1 : 0;
}

std::optional<PropertyBinding> AnimatedProperty::Bind(GameObject* target, std::string_view name) {
    if (!target) return std::nullopt;
    // The whole name goes first so that a prefix resolver can handle a dotted name itself; the
    // suffix is split off only if that yields nothing.
    if (auto whole = BindWhole(target, name)) return whole;
    auto [base, component] = SplitComponent(name);
    if (component < 0) return std::nullopt;
    auto full = BindWhole(target, base);
    if (!full || full->components <= component) return std::nullopt;
    // One component of a wider property: read the whole value, change one part, write back.
    PropertyBinding b;
    b.components = 1;
    auto get = full->get;
    auto set = full->set;
    b.get = [get, component](float* out) {
        // Four floats is the widest a property may be; a resolver whose get writes more would
        // overrun this buffer.
        float all[4] = {};
        if (!get(all)) return false;
        out[0] = all[component];
        return true;
    };
    // The current value is read afresh on each write, so separate bindings to ".x" and ".y" of one
    // property keep each other's changes.
    b.set = [get, set, component](const float* in) {
        float all[4] = {};
        if (!get(all)) return false;
        // An unchanged component skips the write to the object.
        if (all[component] == in[0]) return true;
        all[component] = in[0];
        return set(all);
    };
    return b;
}

}  // namespace engine
