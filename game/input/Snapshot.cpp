/*
 * Renders a camera on demand into its target texture and copies the pixels into a new texture that
 * the caller shares.
 */
#include "game/input/Snapshot.h"

#include "engine/core/Debug.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

std::shared_ptr<engine::Texture2D> Snapshot::RTImage(engine::Camera* camera) {
    if (!camera || !camera->targetTexture) {
        engine::Debug::LogError("Snapshot needs a camera with a target texture");
        return nullptr;
    }
    // ReadPixels is given no source, so the target must stay active until the copy is done. The
    // earlier active texture is then put back.
    engine::RenderTexture* previous = engine::RenderTexture::active();
    engine::RenderTexture* target = camera->targetTexture.get();
    engine::RenderTexture::SetActive(target);
    camera->Render();
    auto image = std::make_shared<engine::Texture2D>(target->width(), target->height());
    image->ReadPixels(engine::Rect(0, 0, static_cast<float>(target->width()), static_cast<float>(target->height())),
                      0, 0);
    image->Apply();
    engine::RenderTexture::SetActive(previous);
    return image;
}
