/*
 * Runs the sample as one coroutine, two request handlers and a per-frame poll. Start launches Run,
 * which waits for the core and then asks the assets service for a texture and a bundle. OnTexture
 * and OnBundle show the results, while Update reads the progress from the stored requests
 * themselves. A set failed_ flag tells Update that setup went wrong and the panel need not wait
 * for both requests.
 */
#include "sdk/assets/AssetsSample.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/AssetBundle.h"
#include "engine/data/Templates.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "sdk/logging/Log.h"

namespace Lumenor::Assets {

// The strings are the names under which the engine knows these members. They are independent of
// the C++ names, so renaming a member does not rename its field.
ENGINE_COMPONENT(AssetsSample, engine::Behaviour) {
    type.Field("textureResource", &AssetsSample::textureResource);
    type.Field("bundleResource", &AssetsSample::bundleResource);
    type.Field("templateName", &AssetsSample::templateName);
    type.Field("textureTarget", &AssetsSample::textureTarget);
    type.Field("spawnPoint", &AssetsSample::spawnPoint);
    type.Field("progressPanel", &AssetsSample::progressPanel);
    type.Field("progressFill", &AssetsSample::progressFill);
    type.Field("progressLabel", &AssetsSample::progressLabel);
}

bool AssetsSample::finished() const {
    // False as long as either request has not been created, which is also the case after Run has
    // given up. Update therefore tests failed_ as well.
    return texture_ && texture_->IsDone() && bundle_ && bundle_->IsDone();
}

void AssetsSample::Start() {
    if (!Core::IsInitialized() && !Core::IsInitializing()) Core::Initialize();
    StartCoroutine(Run());
}

engine::Routine AssetsSample::Run() {
    // The wait also ends when initialization stops without success; otherwise the coroutine would
    // wait forever. The service check below then reports the problem.
    co_await engine::WaitUntil([] { return Core::IsInitialized() || !Core::IsInitializing(); });
    auto service = Core::GetService<IAssetsService>();
    if (!service) {
        Log::Error("[Assets sample] The SDK has no assets service.");
        failed_ = true;
        co_return;
    }
    try {
        // The answers may come after this behaviour is gone.
        engine::Ref<AssetsSample> self(this);
        // A texture already on disk is decoded inside this call, so the handler may run before
        // texture_ is assigned. The handlers therefore use the request they are given, not the
        // member.
        texture_ = service->LoadTexture(textureResource, std::nullopt, [self](const std::shared_ptr<TextureRequest>& r) {
            if (auto* s = self.get()) s->OnTexture(r);
        });
        bundle_ = service->LoadBundle(bundleResource, std::nullopt, [self](const std::shared_ptr<BundleRequest>& r) {
            if (auto* s = self.get()) s->OnBundle(r);
        });
    } catch (const std::invalid_argument& e) {
        // If only the second call throws, texture_ is already set and its texture can still
        // arrive, although the panel is hidden from now on.
        Log::ErrorFormat("[Assets sample] {0}", e.what());
        failed_ = true;
    }
}

void AssetsSample::Update() {
    // Each request supplies half of the bar, and an ended one counts as full even if it failed.
    // With the texture done and the bundle at 0.25, progress is 0.5 + 0.125 = 0.625; the label
    // computes 62.5 + 0.5 = 63 and shows 63%.
    float progress = 0;
    if (texture_) progress += 0.5f * (texture_->IsDone() ? 1.0f : texture_->Progress());
    if (bundle_) progress += 0.5f * (bundle_->IsDone() ? 1.0f : bundle_->Progress());
    const bool waiting = !failed_ && !finished();
    if (auto* panel = progressPanel.get(); panel && panel->activeSelf() != waiting) panel->SetActive(waiting);
    if (auto* fill = progressFill.get()) fill->SetFillAmount(progress);
    if (auto* label = progressLabel.get()) {
        char text[48];
        std::snprintf(text, sizeof text, "Downloading %d%%", static_cast<int>(progress * 100.0f + 0.5f));
        label->SetText(text);
    }
}

void AssetsSample::OnTexture(const std::shared_ptr<TextureRequest>& request) {
    if (request->IsSuccessful() && request->LoadedTexture) {
        if (auto* renderer = textureTarget.get()) {
            renderer->material()->SetMainTexture(request->LoadedTexture);
            textureShown_ = true;
        }
    }
    // Written for failures too, with "shown" false and the status telling why.
    if (engine::Trace::enabled())
        engine::Trace::Write("assets_sample", {{"resource", textureResource},
                                               {"shown", textureShown_},
                                               {"status", request->StatusCode()}});
}

void AssetsSample::OnBundle(const std::shared_ptr<BundleRequest>& request) {
    if (request->IsSuccessful() && request->Bundle) {
        std::string error;
        // The bundle may load and still lack the named template. That is logged, and bundleShown_
        // stays false.
        if (engine::GameObject* prop = engine::Templates::Find(templateName, error)) {
            engine::Transform* at = spawnPoint.get();
            // Without a spawn point the prop is placed at the origin, unrotated.
            engine::Object::Instantiate(prop, at ? at->position() : engine::Vector3::zero(),
                                        at ? at->rotation() : engine::Quaternion::identity());
            bundleShown_ = true;
        } else {
            Log::ErrorFormat("[Assets sample] {0}", error);
        }
    }
    if (engine::Trace::enabled())
        engine::Trace::Write("assets_sample", {{"resource", bundleResource},
                                               {"shown", bundleShown_},
                                               {"status", request->StatusCode()}});
}

}  // namespace Lumenor::Assets
