#pragma once
// The project's table of 32 named layers. Objects are on one layer; physics, cameras and
// queries select layers with bit masks (1 << layer).

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

class GameObject;

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kUI = 5;

    // -1 when no layer has this name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed layer.
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
    // Back to the built-in names (Default, TransparentFX, Ignore Raycast, Water, UI).
    static void ResetNames();

    // Raised after an object's layer changed (physics re-files its bodies at once).
    static Event<GameObject*>& changed();
};

struct LayerMask {
    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1); }
    // Mask of the named layers; unknown names are skipped.
    static int GetMask(std::initializer_list<std::string_view> names);
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << Layers::kIgnoreRaycast);
};

}  // namespace engine
