#pragma once
// The giant slingshot at the start of a crash level. From tap to start until the shot it takes
// a drag of the primary pointer: down pulls the band back (a tenth of the screen height gives
// full pull at the default sensitivity), sideways aims, mirrored: dragging to the right aims to
// the left, as a real sling does. Releasing above 0.3 of pull fires; weaker releases put the
// game back to the menu state without a reset. Every frame it tells where the loaded car must
// sit and which way it faces (onSetWoundObjectPosition); the launcher on the player's car
// follows that. The press that started play (the main screen's tap to start, on the frame the
// slingshot starts winding) is not a pull: a pull begins with a press of its own.
//
// Trace: "slingshot" {"action": "press"} | {"action": "fire", "speed": p, "direction": [x,y,z]} |
// {"action": "cancel", "pull": p}.

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/SkinnedMeshRenderer.h"

class Slingshot : public engine::Behaviour {
public:
    enum class State : int { WINDING = 0, WOUND = 1, FIRED = 2, DISABLED = 3 };

    // Pull at or below this cancels the shot.
    static constexpr float kMinimumPull = 0.3f;

    engine::Event<float> onWind;
    engine::Event<engine::Vector3, float> onShoot;
    engine::Event<engine::Vector3, engine::Vector3> onSetWoundObjectPosition;
    engine::Ref<engine::GameObject> testObject;
    float xSensitivity = 10;
    float ySensitivity = 10;
    bool relative = true;
    float maxAngle = 0.5f;
    State state = State::DISABLED;
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMesh;
    bool mouseDown = false;
    engine::Vector2 mouseDownPos;
    engine::Vector3 direction;
    float speed = 0;

    // The aim for a sideways drag share a in -1..1 (+1: a full drag to the right).
    engine::Vector3 AimFor(float a) const;
    // Pull and aim for a drag of d pixels on a screen of the given size.
    float PullFor(engine::Vector2 d, float screenHeight) const;
    float AimShareFor(engine::Vector2 d, float screenWidth) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnReset();
    void OnEnterGameplay();
    void Release();
    void Drag(engine::Vector2 pointer, float s);
    int windingFrame_ = -1;  // the frame play started in
};
