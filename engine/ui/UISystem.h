#pragma once
// Runs the UI's per-frame work: lays out every canvas (root sizes from the screen, content
// fitters, layout groups, anchored positions) before hit tests and before drawing, and
// advances the tint fades of buttons, then draws every canvas over the cameras' image (see
// UIRenderer). Canvases create it on first use.

#include <memory>

#include "engine/core/Runtime.h"

namespace engine {

class GameObject;

class UIRenderer;

class UISystem : public RuntimeSystem {
public:
    UISystem();
    ~UISystem() override;

    // Lays out every enabled root canvas now.
    void Layout();
    void OnRender() override;
    // After the cameras: overlays draw on top of the 3D scene.
    int order() const override { return 100; }
    UIRenderer& renderer() { return *renderer_; }

private:
    std::unique_ptr<UIRenderer> renderer_;
    void LayoutTree(GameObject* root);
};

}  // namespace engine
