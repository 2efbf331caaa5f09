#pragma once
// Properties that animation clips can drive, by name, on an object below an animator.
// A property is a small vector of floats (1 to 4 components) read from and written to one
// object. The transform and the active flag are built in; other modules register their own
// (the UI registers "color", "alpha" and "fillAmount"; the renderer registers material
// properties under the prefix "material." and blend-shape weights under "blendShape.").
// A component suffix (".x", ".y", ".z", ".w" or ".r", ".g", ".b", ".a") selects one
// component of any multi-component property.
//
// Bindings hold weak handles: writing to a binding whose object is gone does nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

struct PropertyBinding {
    int components = 0;
    // Both return false when the target is gone.
    std::function<bool(float* out)> get;
    std::function<bool(const float* in)> set;
    explicit operator bool() const { return components > 0 && get && set; }
};

class AnimatedProperty {
public:
    // Makes a binding of the named property on `target`, or nothing when the object lacks what
    // the property needs.
    using Resolver = std::function<std::optional<PropertyBinding>(GameObject* target)>;
    // For a family of properties sharing a prefix: gets the rest of the name.
    using PrefixResolver = std::function<std::optional<PropertyBinding>(GameObject* target, std::string_view rest)>;

    // Registration replaces an earlier one of the same name (so a module can refine a property).
    static void Register(std::string name, int components, Resolver resolver);
    static void RegisterPrefix(std::string prefix, PrefixResolver resolver);

    // Component count of a property name (suffix included), or 0 when the name is unknown.
    // Prefix properties report 4 (their binding decides the actual count).
    static int ComponentsOf(std::string_view name);
    static bool IsKnown(std::string_view name) { return ComponentsOf(name) > 0; }

    static std::optional<PropertyBinding> Bind(GameObject* target, std::string_view name);
};

}  // namespace engine
