/*
 * Keeps the static lists of enabled renderers and settles which materials and property overrides a
 * renderer draws with. OnEnable and OnDisable join and leave the lists, with listed_ as the guard
 * against double entries. Setting shared materials clears instanced_, so the next materials() call
 * makes fresh private copies.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Shader.h"

namespace engine {
Renderer::~Renderer() {
    // The lists hold raw pointers, so a renderer destroyed while still enabled has to leave them
    // here.
    if (listed_) {
        std::erase(all_, this);
        if (simulates_) std::erase(simulated_, this);
    }
}

void Renderer::OnEnable() {
    if (!listed_) {
        all_.push_back(this);
        if (simulates_) simulated_.push_back(this);
    }
    listed_ = true;
}

void Renderer::OnDisable() {
    if (listed_) {
        std::erase(all_, this);
        if (simulates_) std::erase(simulated_, this);
    }
    listed_ = false;
}

const std::vector<Renderer*>& Renderer::all() {
    return all_;
}

const std::vector<Renderer*>& Renderer::simulated() {
    return simulated_;
}

std::shared_ptr<Material> Renderer::DefaultMaterial(const std::string& shader) {
    for (auto& m : defaults_)
        if (m->shader() && m->shader()->name() == shader) return m;
    auto m = std::make_shared<Material>(shader);
    m->SetName("Default " + shader);
    defaults_.push_back(m);
    return m;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    instanced_ = false;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
    instanced_ = false;
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (!instanced_) {
        // Null slots stay null, and a material used in two slots becomes two separate copies.
        for (auto& m : materials_)
            if (m) m = std::make_shared<Material>(*m);
        instanced_ = true;
    }
    return materials_;
}

std::shared_ptr<Material> Renderer::material() {
    auto& m = materials();
    return m.empty() ? nullptr : m[0];
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block, int index) const {
    block.Clear();
    for (auto& b : blocks_)
        if (b.index == index) block = b.block;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int index) {
    std::erase_if(blocks_, [&](const Block& b) { return b.index == index; });
    if (block.isEmpty()) return;
    Block b{index, block, true};
    // One value outside the per-instance set, or one texture, rules out instancing for the whole
    // block.
    for (auto& [name, _] : block.properties().vectors())
        if (!IsPerInstanceProperty(name)) b.instanceable = false;
    if (!block.properties().textures().empty()) b.instanceable = false;
    blocks_.push_back(std::move(b));
}

bool Renderer::HasPropertyBlock() const {
    return !blocks_.empty();
}

// The slot's own block replaces the all-materials block, they are not merged: with blocks for -1
// and 1, index 1 gets its own and index 0 gets the -1 block. Use the pointer only until the next
// SetPropertyBlock, which may move or erase blocks.
const PropertySheet* Renderer::OverridesFor(int index, bool& instanceable) const {
    const Block* all = nullptr;
    for (auto& b : blocks_) {
        if (b.index == index) {
            instanceable = b.instanceable;
            return &b.block.properties();
        }
        if (b.index == -1) all = &b;
    }
    instanceable = all ? all->instanceable : true;
    return all ? &all->block.properties() : nullptr;
}

}  // namespace engine
