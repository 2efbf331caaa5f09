#pragma once
// Dents of one car part, drawn by the car paint shader: up to four dent spheres (centre in the
// part's local frame, radius) handed to the part's materials as "_Deform1".."_Deform4", each
// switched on by its keyword "DEFORM1".."DEFORM4". A part takes at most `maxDeforms` dents, at
// most one per 0.25 s of game time; later hits can only break it off.
//
// CarData adds this component to every part that can dent and tells it its car and its entry.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "game/vehicles/CarData.h"

class DeformedMesh : public engine::Behaviour {
public:
    // The next dent slot, 1-based.
    int currentDeform = 1;
    int maxDeforms = 4;
    float lastDeform = 0;
    engine::Ref<engine::Renderer> renderer;
    engine::Ref<CarData> carData;
    // The part's entry in carData->parts (entries never move once the car is awake).
    int partIndex = -1;

    // The part this component dents, or null.
    CarData::ObjectPart* carPart() const;

    void Deform(const engine::Vector3& worldPos, float radius);

    void Awake() override;
};
