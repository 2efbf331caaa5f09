#pragma once
// The behaviour of the assets sample scene (scenes/assets_sample.json): it starts the SDK core
// when nobody has, loads a configured texture onto a renderer and a configured bundle whose
// template it places in the scene, and shows a progress bar while either is still coming.
// Outcomes are written to the trace ("assets_sample" lines).

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Image;
class MeshRenderer;
class Text;
class Transform;
}  // namespace engine

namespace Lumenor::Assets {

class BundleRequest;
class TextureRequest;

class AssetsSample : public engine::Behaviour {
public:
    std::string textureResource = "sample_crate_texture";
    std::string bundleResource = "sample_props";
    std::string templateName = "AssetsSampleProp";
    engine::Ref<engine::MeshRenderer> textureTarget;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<engine::GameObject> progressPanel;
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::Text> progressLabel;

    void Start() override;
    void Update() override;

    bool textureShown() const { return textureShown_; }
    bool bundleShown() const { return bundleShown_; }
    // Both requests have ended (shown or not).
    bool finished() const;

private:
    engine::Routine Run();
    void OnTexture(const std::shared_ptr<TextureRequest>& request);
    void OnBundle(const std::shared_ptr<BundleRequest>& request);

    std::shared_ptr<TextureRequest> texture_;
    std::shared_ptr<BundleRequest> bundle_;
    bool textureShown_ = false, bundleShown_ = false, failed_ = false;
};

}  // namespace Lumenor::Assets
