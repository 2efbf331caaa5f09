/*
 * Takes a model's portrait in one synchronous call: copy, pose, prepare, render into a temporary
 * target, then restore the camera and destroy the copy. Callers can reach the rig through the
 * static instance, which Awake sets.
 */
#include "game/modes/trafficstop/IconRenderer.h"

#include "engine/core/Object.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "game/input/Snapshot.h"

ENGINE_COMPONENT(IconRenderer, engine::Behaviour) {
    ENGINE_FIELD(camera);
    ENGINE_FIELD(mount);
}

void IconRenderer::Awake() {
    instance = this;
}

void IconRenderer::OnDestroy() {
    // Another renderer may have taken the slot since, and its registration must survive this one's
    // end.
    if (instance == this) instance = nullptr;
}

std::shared_ptr<engine::Sprite> IconRenderer::RenderIcon(
    const engine::GameObject* original, const std::function<void(engine::GameObject*)>& prepare,
    int resolution) {
    if (!camera || !mount || !original || resolution <= 0) return nullptr;
    engine::GameObject* copy = engine::Object::Instantiate(original, mount.get());
    copy->transform()->SetLocalPosition(engine::Vector3::zero());
    copy->transform()->SetLocalRotation(engine::Quaternion::identity());
    copy->transform()->SetLocalScale(engine::Vector3::one());
    if (prepare) prepare(copy);

    auto target = std::make_shared<engine::RenderTexture>(resolution, resolution, 16);
    target->SetFilterMode(engine::FilterMode::Trilinear);
    std::shared_ptr<engine::RenderTexture> previous = camera->targetTexture;
    camera->targetTexture = target;
    std::shared_ptr<engine::Texture2D> picture = Snapshot::RTImage(camera.get());
    camera->targetTexture = previous;
    target->Release();
    // Gone before returning, so a second portrait rendered in the same frame does not show this
    // model too.
    engine::Object::DestroyImmediate(copy);
    // Tested only after the cleanup, so a failed picture leaves neither the copy nor the borrowed
    // target in place.
    if (!picture) return nullptr;
    // A model touching the frame must not bleed into the opposite edge when the picture is drawn.
    picture->SetWrapMode(engine::TextureWrapMode::Clamp);
    return engine::Sprite::Create(picture);
}
