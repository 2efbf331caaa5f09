#pragma once
// Every vehicle of every mode carries a CarData: what the vehicle is (type, name, value, size,
// body, paint choices, effects) and the list of its breakable parts. It drives nothing and keeps
// no damage score (CarController and CarDestruction do); it offers the part model (which part
// may come off, and how), repainting, and `objects`, the registry of every live car.
//
// When the component wakes up, every part that can dent gets a DeformedMesh, wheels leave
// `parts` (they are reached through the four wheel fields only) and the effects are switched
// off. Paint goes through per-renderer property overrides ("_Color", "_Color2"): materials are
// shared between cars and are never changed by a repaint.
//
// A broken-off part gets a rigid body of its own, leaves the car for the scene root and is listed
// in `detachedParts`; the car destroys those objects when it is destroyed. Each break writes a
// "part_off" trace line {"car", "part", "partType"}.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "game/economy/VehicleUnlock.h"
#include "game/vehicles/ColorPair.h"

namespace engine {
class Rigidbody;
class ParticleSystem;
}  // namespace engine
class CarDestruction;

class CarData : public engine::Behaviour {
public:
    enum class PartType : std::int32_t {
        BODY = 0,
        DASH = 1,
        PANEL = 2,
        ROOF = 3,
        DOOR = 4,
        HOOD = 5,
        WINDOW = 6,
        WHEEL = 7,
        LIGHT = 8,
        BRAKE = 9,
        STEERING_WHEEL = 10,
    };
    static const char* PartTypeName(PartType type);
    // The rules of the part types: whether a part of this type dents (gets a DeformedMesh),
    // whether it can ever come off, and whether a repaint touches it.
    static bool IsDeformable(PartType type);
    static bool CanBreakOff(PartType type);
    static bool IsRepainted(PartType type);

    using ColorPair = CarDataColorPair;

    struct ObjectPart {
        engine::Ref<engine::GameObject> obj;
        // Carried for the designer; not read while playing.
        std::shared_ptr<engine::Mesh> mesh;
        std::shared_ptr<engine::Mesh> collisionMesh;
        // Empty until the part breaks off; then the body made for it.
        engine::Ref<engine::Rigidbody> body;
        engine::Ref<engine::Renderer> renderer;
        PartType partType = PartType::PANEL;
        engine::Ref<CarData> car;
        bool isDestroyed = false;

        // Breaks the part off the car. Body and dash never come off; the roof only when forced
        // or once two doors of the car are off; a wheel only when its object holds a wheel
        // collider (it then rolls away as a ball). A broken window shows the car's broken
        // glass. Nothing happens the second time.
        void Break(bool forceFullDestruction);
    };

    // Read through destruction().
    engine::Ref<CarDestruction> destruction_;
    std::vector<engine::Ref<engine::GameObject>> detachedParts;
    VehicleUnlock::VehicleType vehicleType = VehicleUnlock::VehicleType::BASE;
    std::vector<ObjectPart> parts;
    ObjectPart wheelFrontLeft;
    ObjectPart wheelFrontRight;
    ObjectPart wheelBackLeft;
    ObjectPart wheelBackRight;
    engine::Ref<engine::Rigidbody> carBody;
    // x: width along the car's local x; y: length along its local z.
    engine::Vector2 carSize;
    std::shared_ptr<engine::Material> brokenGlassMaterial;
    engine::Ref<engine::GameObject> crashParticlesTemplate;
    engine::Ref<engine::GameObject> engineSmokeParticles;
    engine::Ref<engine::GameObject> engineFireParticles;
    engine::Ref<engine::GameObject> bombExplosion;
    std::vector<engine::Ref<engine::GameObject>> boosterParticles;
    std::string carName;
    double carValue = 0;
    std::vector<ColorPair> colors;
    std::unique_ptr<engine::MaterialPropertyBlock> propBlock;

    // Every live car, in order of creation.
    static inline std::vector<CarData*> objects;

    // The CarDestruction on this object, looked up once.
    CarDestruction* destruction();
    // The first entry of `parts` on this object, or null.
    ObjectPart* FindPart(const engine::GameObject* obj);
    int CountDestroyedParts(PartType type) const;
    // Breaks every entry of `parts` unforced (wheels are not among them).
    void Explode();
    void SetColor(const ColorPair& color);

    // The car a part broke off in the current physics step, or null. The contacts of one step
    // are judged as they were when the step found them: when one car's crash response knocks a
    // part off, the other car's response to the same contact still sees that car's part.
    static CarData* BrokenOffThisStep(const engine::GameObject* obj);

    void Awake() override;
    void OnDestroy() override;

private:
    void NoteBrokenOff(engine::GameObject* obj);

    struct BrokenOff {
        engine::Ref<engine::GameObject> obj;
        engine::Ref<CarData> car;
    };
    static inline std::vector<BrokenOff> brokenThisStep;
    static inline double brokenStepTime = -1;
    static inline engine::ClassState resetStatics{[] {
        objects.clear();
        brokenThisStep.clear();
        brokenStepTime = -1;
    }};
};

ENGINE_STRUCT_DECLARE(CarData::ObjectPart);
