#pragma once
// Springs a released steering wheel back to centre at the wheel's spring-back speed, updating
// the steering value as it goes; disables itself once centred. Enabled only between the end of
// a drag and that moment.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class SteeringWheel;

class SteeringWheelRotateBack : public engine::Behaviour {
public:
    engine::Ref<SteeringWheel> steeringWheel;

    void Update() override;
};
