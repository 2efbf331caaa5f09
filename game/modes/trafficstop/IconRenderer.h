#pragma once
// Portraits of models for the UI: a copy of a template is placed under `mount` (local origin,
// no rotation, unit scale), optionally prepared (painted, tinted), rendered by the off-screen
// `camera` into a square picture, and destroyed again at once. The camera should see only
// what stands at the mount (keep the rig away from the world). Used for the car entries of the
// new-level screen and the crossing mode's shop.

#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {
class Sprite;
}

class IconRenderer : public engine::Behaviour {
public:
    static inline IconRenderer* instance = nullptr;

    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Transform> mount;

    // A sprite of the whole portrait, `resolution` pixels square; null without a camera, a
    // mount or a template.
    std::shared_ptr<engine::Sprite> RenderIcon(const engine::GameObject* original,
                                               const std::function<void(engine::GameObject*)>& prepare,
                                               int resolution);

    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
