/*
 * Keeps the table that pairs layer numbers with names and turns names into bit masks. The table
 * and the change event are built on first use, and the reset object below returns both to their
 * starting state between runtimes.
 */
#include "engine/core/Layers.h"

#include <array>

#include "engine/core/ClassState.h"

namespace engine {
namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
const ClassState resetLayers{[] {
    Layers::ResetNames();
    Layers::changed().Clear();
}};
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold an empty string, so without this test an empty name would match layer 3.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < kCount; ++i)
        if (n[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// The result refers to the live table entry, so a later SetName shows through it.
const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kCount) return empty;
    return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) return;
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::ResetNames() {
    auto& n = Names();
    n = {};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
}

Event<GameObject*>& Layers::changed() {
    static Event<GameObject*> e;
    return e;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int l = Layers::NameToLayer(n);
        // For "Water" and "UI" this gives 1 << 4 | 1 << 5 = 48.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

}  // namespace engine
