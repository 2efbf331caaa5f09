/*
 * Turns a pointer drag into an aimed shot. OnEnterGameplay switches the state to WINDING; Update
 * then follows a press, passing held frames to Drag and the release to Release. Drag leaves its
 * result in direction and speed, which Release reads to fire or cancel. The loaded car's place and
 * facing go out through onSetWoundObjectPosition, the pull through onWind and the shot through
 * onShoot.
 */
#include "game/vehicles/Slingshot.h"

#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "game/core/GameEvents.h"
#include "game/economy/GarageManager.h"
#include "game/input/SimpleAnimation.h"

ENGINE_COMPONENT(Slingshot, engine::Behaviour) {
    type.Field("testObject", &Slingshot::testObject);
    type.Field("xSensitivity", &Slingshot::xSensitivity);
    type.Field("ySensitivity", &Slingshot::ySensitivity);
    type.Field("relative", &Slingshot::relative);
    type.Field("maxAngle", &Slingshot::maxAngle);
    type.Field("state", &Slingshot::state);
    type.Field("anim", &Slingshot::anim);
    type.Field("skinnedMesh", &Slingshot::skinnedMesh);
}

namespace {
using engine::Vector2;
using engine::Vector3;
using engine::Mathf;

// The band's sideways skew.
constexpr int kSkewShape = 1;

nlohmann::json DirectionJson(const Vector3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }
}  // namespace

void Slingshot::Awake() {
    GameEvents::onReset.Add(this, &Slingshot::OnReset);
    GameEvents::onEnterGameplay.Add(this, &Slingshot::OnEnterGameplay);
}

void Slingshot::OnDestroy() {
    GameEvents::onReset.Remove(this, &Slingshot::OnReset);
    GameEvents::onEnterGameplay.Remove(this, &Slingshot::OnEnterGameplay);
}

void Slingshot::Start() {
    direction = transform()->forward();
    onSetWoundObjectPosition.Invoke(transform()->position(), transform()->forward());
}

void Slingshot::OnReset() { state = State::DISABLED; }

void Slingshot::OnEnterGameplay() {
    state = State::WINDING;
    windingFrame_ = engine::Time::frameCount();
    // A stopped animator holds the pose Drag picks by passing the pull as WindUp's start time;
    // Release gives it speed again for Fire.
    if (anim) anim->speed = 0;
}

Vector3 Slingshot::AimFor(float a) const {
    const Vector3 fwd = transform()->forward();
    const Vector3 right = transform()->right();
    return Vector3::Slerp((fwd - right * maxAngle).normalized(), (fwd + right * maxAngle).normalized(),
                          (1 - a) / 2);
}

// Screen y grows upwards, so the minus makes a downward drag positive: 100 pixels down on a screen
// 2000 pixels high at sensitivity 10 gives 0.5. Upward drags clamp to 0.
float Slingshot::PullFor(Vector2 d, float screenHeight) const {
    return Mathf::Clamp(-(d.y / screenHeight * ySensitivity), 0.f, 1.f);
}

float Slingshot::AimShareFor(Vector2 d, float screenWidth) const {
    return Mathf::Clamp(d.x / screenWidth * xSensitivity, -1.f, 1.f);
}

void Slingshot::Update() {
    // Larger vehicles are held further forward.
    const float s = GarageManager::ActiveScale();
    const Vector3 pos = transform()->position();
    const Vector3 fwd = transform()->forward();
    if (state == State::DISABLED) onSetWoundObjectPosition.Invoke(pos + fwd * 0.9f * (s - 1) * 2.5f, direction);
    if (state != State::WINDING) return;

    const Vector3 pointer3 = engine::Input::mousePosition();
    const Vector2 pointer(pointer3.x, pointer3.y);
    if (engine::Input::GetMouseButtonDown(0) && engine::Time::frameCount() != windingFrame_) {
        mouseDown = true;
        mouseDownPos = pointer;
        engine::Trace::Write("slingshot", {{"action", "press"}});
        GameEvents::SlingshotStart();
    }
    if (!mouseDown) return;
    if (engine::Input::GetMouseButtonUp(0)) {
        mouseDown = false;
        Release();
        return;
    }
    Drag(pointer, s);
}

void Slingshot::Release() {
    if (speed > kMinimumPull) {
        // A pull of 0.5 gives k = 2.5: Fire plays at 2.5 times its speed and the skew animation
        // gets 1 / 2.5 = 0.4 as its length, so both shorten together.
        const float k = Mathf::Lerp(1, 4, speed);
        if (anim) {
            anim->speed = k;
            anim->Play("Fire");
        }
        if (skinnedMesh) {
            const float w0 = skinnedMesh->GetBlendShapeWeight(kSkewShape);
            // The callback holds its own reference to the mesh and tests it on each step, since
            // the mesh may be destroyed before the animation ends.
            engine::Ref<engine::SkinnedMeshRenderer> band = skinnedMesh;
            SimpleAnimation::AnimateLinear(
                1 / k,
                [band, w0](float t) {
                    if (band) band->SetBlendShapeWeight(kSkewShape, Mathf::Lerp(w0, 75, t));
                },
                nullptr);
        }
        state = State::FIRED;
        engine::Trace::Write("slingshot", {{"action", "fire"}, {"speed", speed}, {"direction", DirectionJson(direction)}});
        onShoot.Invoke(direction, speed);
        return;
    }
    if (anim) anim->Play("WindUp", -1, 0);
    if (skinnedMesh) skinnedMesh->SetBlendShapeWeight(kSkewShape, 0);
    direction = transform()->forward();
    engine::Trace::Write("slingshot", {{"action", "cancel"}, {"pull", speed}});
    GameEvents::state = GameEvents::State::MENU;
    state = State::DISABLED;
    GameEvents::SlingshotReset();
}

void Slingshot::Drag(Vector2 pointer, float s) {
    const Vector2 d = relative ? pointer - mouseDownPos : pointer;
    const float p = PullFor(d, static_cast<float>(engine::Screen::height()));
    const float a = AimShareFor(d, static_cast<float>(engine::Screen::width()));
    onWind.Invoke(p);
    if (anim) anim->Play("WindUp", -1, p);
    if (skinnedMesh) skinnedMesh->SetBlendShapeWeight(kSkewShape, Mathf::Lerp(50, 100, (a + 1) / 2));
    direction = AimFor(a);
    speed = p;
    const Vector3 pos = transform()->position();
    const Vector3 fwd = transform()->forward();
    // The terms are the scale offset that Update also uses, up to 8 units back with the pull, and
    // a shift along right, opposite to the aim. With the default maxAngle, a = 1 gives the aim a
    // right component of about -0.447, so the car moves about 7.2 units to the right.
    const Vector3 loaded =
        pos + fwd * (s - 1) * 2.5f * 0.9f - fwd * 8 * p + Vector3::Project(-direction * 16, transform()->right());
    onSetWoundObjectPosition.Invoke(loaded, direction);
    if (testObject)
        testObject->transform()->SetPositionAndRotation(loaded, engine::Quaternion::LookRotation(direction));
}
