/*
 * Moves one rendering camera between the poses of disabled anchor cameras. A switch selects an
 * entry by id and starts a blend, and `transitioning` hands control of the pose to that blend.
 * Once it ends, the physics step copies the active anchor again. Other code reaches the scene's
 * manager through `instance`, set on waking.
 */
#include "game/cameras/CameraManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "game/input/SimpleAnimation.h"

ENGINE_STRUCT(CameraManager::Config) {
    s.Field("id", &CameraManager::Config::id);
    s.Field("camera", &CameraManager::Config::camera);
}

ENGINE_COMPONENT(CameraManager, engine::Behaviour) {
    type.Field("mainCamera", &CameraManager::mainCamera);
    type.Field("cameras", &CameraManager::cameras);
}

void CameraManager::Awake() {
    instance = this;
    activeConfig = 0;
    for (auto& c : cameras)
        if (c.camera) c.camera->SetEnabled(false);
    if (cameras.empty()) engine::Debug::LogError("CameraManager: no camera entries; the view will not move");
}

void CameraManager::OnDestroy() {
    // A newer manager may already have registered itself; only the current one clears the pointer.
    if (instance == this) instance = nullptr;
}

const CameraManager::Config* CameraManager::active() const {
    // `activeConfig` is a public index and the list may be empty, so it is checked on each use.
    if (activeConfig < 0 || activeConfig >= static_cast<int>(cameras.size())) return nullptr;
    return &cameras[static_cast<size_t>(activeConfig)];
}

// With duplicate ids the first entry wins.
CameraManager::Config* CameraManager::Find(std::string_view id) {
    for (auto& c : cameras)
        if (c.id == id) return &c;
    return nullptr;
}

void CameraManager::FixedUpdate() {
    // Copying the anchor here during a blend would snap the camera to its end pose.
    if (transitioning) return;
    ForceCameraPositionUpdate();
}

void CameraManager::ForceCameraPositionUpdate() {
    const Config* c = active();
    if (!c || !c->camera || !mainCamera) return;
    engine::Transform* anchor = c->camera->transform();
    mainCamera->transform()->SetPositionAndRotation(anchor->position(), anchor->rotation());
}

void CameraManager::SetActiveCamera(std::string_view id, float transitionTime, std::function<void()> callback) {
    Config* c = Find(id);
    if (!c) {
        engine::Debug::LogWarning("CameraManager: no camera with id '" + std::string(id) + "'");
        return;
    }
    // `c` points into the vector, so the subtraction yields its index.
    activeConfig = static_cast<int>(c - cameras.data());
    transitioning = true;
    engine::Trace::Write("camera", {{"action", "switch"}, {"id", c->id}, {"blend", transitionTime}});
    // A newer switch takes over from a blend still running: it starts from where that left
    // the main camera, and the older one neither moves the camera nor reports its end again.
    if (blend_) blend_->Stop();
    if (!mainCamera) return;
    engine::Transform* cam = mainCamera->transform();
    const engine::Vector3 startPos = cam->position();
    const engine::Quaternion startRot = cam->rotation();
    // The blend keeps its own references and id, not `c`. Replacing the anchor mid-blend therefore
    // leaves the running blend on the old one; the new one takes effect at the first physics step
    // afterwards.
    engine::Ref<engine::Camera> anchor = c->camera;
    engine::Ref<engine::Camera> main = mainCamera;
    std::string name = c->id;
    blend_ = SimpleAnimation::AnimateLinear(
        transitionTime,
        [anchor, main, startPos, startRot](float t) {
            if (!anchor || !main) return;
            // The end pose is read at each step while the start stays fixed: from x = 0 to an
            // anchor now at x = 20, t = 0.5 gives 10.
            engine::Transform* a = anchor->transform();
            main->transform()->SetPositionAndRotation(engine::Vector3::Lerp(startPos, a->position(), t),
                                                      engine::Quaternion::Slerp(startRot, a->rotation(), t));
        },
        [this, name, callback = std::move(callback)] {
            // Cleared before the callback runs, so a switch started inside the callback keeps its
            // own flag set.
            transitioning = false;
            engine::Trace::Write("camera", {{"action", "blend_end"}, {"id", name}});
            if (callback) callback();
        });
}

void CameraManager::UpdateCamera(std::string_view id, engine::Camera* camera) {
    Config* c = Find(id);
    if (!c) {
        engine::Debug::LogWarning("CameraManager: no camera with id '" + std::string(id) + "' to update");
        return;
    }
    // A null camera is accepted: the main camera then holds its pose while this entry is active.
    c->camera = camera;
    if (camera) camera->SetEnabled(false);
    engine::Trace::Write("camera", {{"action", "anchor"}, {"id", c->id}});
}

void CameraManager::SwitchFromHub(const std::string& id, float transitionTime) {
    if (instance) instance->SetActiveCamera(id, transitionTime);
}
