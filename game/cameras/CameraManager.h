#pragma once
// The one camera that renders (the main camera) takes the pose of the active anchor: every
// other camera of the scene is a disabled pose anchor registered under a text id ("Car",
// "Crash", "DynamicCrash", "PostCrash", "PlayerCrash", "Game"). Switching blends the main
// camera from where it is to the new anchor over game time, following the anchor if it moves
// meanwhile; between blends the main camera copies the anchor every physics step.
//
// Trace: "camera" {"action": "switch", "id": id, "blend": seconds} when a switch starts,
// {"action": "blend_end", "id": id} when its blend ends, {"action": "anchor", "id": id} when
// an anchor is replaced.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Camera.h"

class SimpleAnimation;

class CameraManager : public engine::Behaviour {
public:
    struct Config {
        std::string id;
        engine::Ref<engine::Camera> camera;
    };

    static inline CameraManager* instance = nullptr;

    engine::Ref<engine::Camera> mainCamera;
    std::vector<Config> cameras;
    // Index into `cameras` of the active entry.
    int activeConfig = 0;
    bool transitioning = false;

    const Config* active() const;
    void SetActiveCamera(std::string_view id, float transitionTime, std::function<void()> callback = nullptr);
    void UpdateCamera(std::string_view id, engine::Camera* camera);
    void ForceCameraPositionUpdate();

    // The hub's initial-crash switch: to `id` on the scene's manager, if there is one.
    static void SwitchFromHub(const std::string& id, float transitionTime);

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    Config* Find(std::string_view id);
    engine::Ref<SimpleAnimation> blend_;
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};

ENGINE_STRUCT_DECLARE(CameraManager::Config);
