/*
 * Couples the car to the slingshot's two callbacks. OnWound re-poses the car through PlaceCar for
 * as long as the sling reports positions; OnShoot starts the camera move, gives the body its
 * launch velocity and announces the launch. Transform and rigidbody are written together
 * throughout, so the two agree on where the car is.
 */
#include "game/vehicles/CarLauncher.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameEvents.h"
#include "game/input/SimpleAnimation.h"
#include "game/vehicles/Slingshot.h"

ENGINE_COMPONENT(CarLauncher, engine::Behaviour) {
    type.Field("slingshot", &CarLauncher::slingshot);
    type.Field("carData", &CarLauncher::carData);
    type.Field("camera", &CarLauncher::camera);
}

using engine::Quaternion;
using engine::Vector3;

void CarLauncher::Start() {
    if (!carData) carData = GetComponent<CarData>();
    if (!slingshot) return;
    slingshot->onSetWoundObjectPosition.Add(this, &CarLauncher::OnWound);
    slingshot->onShoot.Add(this, &CarLauncher::OnShoot);
    engine::Transform* s = slingshot->transform();
    // The car is posed before the camera, because the camera's position below is computed from the
    // car's transform.
    PlaceCar(s->position(), s->forward());
    if (!camera) camera = GetComponentInChildren<engine::Camera>(true);
    if (camera) {
        engine::Transform* cam = camera->transform();
        // Detached, so that the car's movements in the sling do not drag the camera along until
        // the shot attaches it again.
        cam->SetParent(nullptr, true);
        cam->SetPosition(transform()->position() - transform()->forward() * 14 + Vector3::up() * 6);
        cam->LookAt(*transform());
    }
}

void CarLauncher::OnDestroy() {
    if (!slingshot) return;
    slingshot->onSetWoundObjectPosition.Remove(this, &CarLauncher::OnWound);
    slingshot->onShoot.Remove(this, &CarLauncher::OnShoot);
}

void CarLauncher::PlaceCar(const Vector3& position, const Vector3& direction) {
    // The offset is 3 units only for a direction of unit length: position (0, 1, 0) with direction
    // (0, 0, 1) gives (0, 1, 3).
    const Vector3 p = position + direction * 3;
    const Quaternion q = Quaternion::LookRotation(direction);
    transform()->SetPositionAndRotation(p, q);
    if (carData && carData->carBody) {
        engine::Rigidbody* body = carData->carBody.get();
        body->SetPosition(p);
        body->SetRotation(q);
        // Speed picked up since the last placement is wiped, or the car would drift away from the
        // pose just set.
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
    }
}

void CarLauncher::OnWound(Vector3 position, Vector3 direction) { PlaceCar(position, direction); }

void CarLauncher::OnShoot(Vector3 direction, float speed) {
    if (camera) {
        engine::Transform* cam = camera->transform();
        const Vector3 startPos = cam->position();
        const Quaternion startRot = cam->rotation();
        engine::Ref<engine::Camera> camRef = camera;
        engine::Ref<CarLauncher> self(this);
        SimpleAnimation::AnimateLinear(
            0.5f,
            [camRef, self, startPos, startRot](float t) {
                // Car or camera may be destroyed during the half second, so both are tested on
                // each step.
                if (!camRef || !self) return;
                engine::Transform* car = self->transform();
                // The target is recomputed from the moving car while the start stays fixed, so at
                // t = 1 the camera sits exactly 8 units behind and 4 above wherever the car is by
                // then.
                const Vector3 target = car->position() - car->forward() * 8 + Vector3::up() * 4;
                camRef->transform()->SetPositionAndRotation(Vector3::Lerp(startPos, target, t),
                                                            Quaternion::Slerp(startRot, car->rotation(), t));
            },
            [camRef, self] {
                if (camRef && self) camRef->transform()->SetParent(self->transform(), true);
            });
    }
    if (carData && carData->carBody) {
        engine::Rigidbody* body = carData->carBody.get();
        body->SetPosition(transform()->position());
        body->SetRotation(transform()->rotation());
        // Normalizing leaves the strength to speed alone: 0.5 launches at 20 units per second,
        // whatever the length of direction.
        body->SetVelocity(direction.normalized() * speed * kLaunchSpeed);
        body->SetAngularVelocity(Vector3::zero());
    }
    GameEvents::EnterSlingshotLaunch();
}
