#pragma once
// Base of everything drawn: materials (shared, or instanced per renderer on write), per-
// renderer property overrides, sorting order for transparent renderers. The render system
// asks each enabled renderer on an active object what to draw for a camera.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/math/Bounds.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/render/Material.h"

namespace engine {

class Camera;
class Mesh;

// One mesh part to draw with one material.
struct DrawItem {
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Material* material = nullptr;
    const PropertySheet* overrides = nullptr;  // the renderer's property block, if any
    bool overridesInstanceable = true;         // only per-instance values ("_Color", ...)
    Matrix4x4 model = Matrix4x4::identity();
    int billboard = 0;  // 0 mesh, 1 camera-facing particles, 2 camera-facing strips
    int sortingOrder = 0;
    const class Renderer* renderer = nullptr;
};

class Renderer : public Behaviour {
public:
    ~Renderer() override;

    // Shared materials: changing one changes every renderer that uses it.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
    std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own materials: the first call copies the shared ones, so later changes
    // stay on this renderer.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> m) { SetSharedMaterials(std::move(m)); }

    // Overrides for all materials (index -1) or for the material at `index`. Get copies the
    // current overrides into `block`; Set replaces them (an empty block removes them).
    void GetPropertyBlock(MaterialPropertyBlock& block, int index = -1) const;
    void SetPropertyBlock(const MaterialPropertyBlock& block, int index = -1);
    bool HasPropertyBlock() const;

    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // World-space bounds of what is drawn.
    virtual Bounds bounds() const = 0;
    // Appends what to draw for `camera`.
    virtual void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) = 0;
    // Per-frame simulation (particles, trails), before any camera draws. A renderer that
    // overrides it constructs its base as Renderer(true), or it is never called.
    virtual void Simulate(float dt) { (void)dt; }

    void OnEnable() override;
    void OnDisable() override;

    // A shared material of the named shader with default values (what lines, trails and
    // particles draw with when given none).
    static std::shared_ptr<Material> DefaultMaterial(const std::string& shader);

    // Every enabled renderer on an active object.
    static const std::vector<Renderer*>& all();
    // Those of them that simulate (particles, lines, trails), in the same order: the frame's
    // simulation visits only these, not the thousands of meshes a scene may have.
    static const std::vector<Renderer*>& simulated();

    // Declared field values: the shared materials and the sorting order.
    std::vector<std::shared_ptr<Material>> materials_;
    int sortingOrder_ = 0;

    // The overrides for material slot `index` (slot block, else the all-materials block).
    const PropertySheet* OverridesFor(int index, bool& instanceable) const;

protected:
    Renderer() = default;
    // For renderers that override Simulate.
    explicit Renderer(bool simulates) : simulates_(simulates) {}

private:
    struct Block {
        int index = -1;
        MaterialPropertyBlock block;
        bool instanceable = true;
    };
    std::vector<Block> blocks_;
    bool instanced_ = false;
    bool listed_ = false;
    bool simulates_ = false;
    static inline std::vector<Renderer*> all_;
    static inline std::vector<Renderer*> simulated_;
    static inline std::vector<std::shared_ptr<Material>> defaults_;
    static inline ClassState resetStatics{[] {
        all_.clear();
        simulated_.clear();
        defaults_.clear();
    }};
};

}  // namespace engine
