#pragma once
// The line under the player's car that shows how far the sling is pulled back: its far end
// goes from the car to 20 units behind it with the pull. Gone once the car is fired; hidden
// when the level has no slingshot.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/LineRenderer.h"

class Slingshot;

class DragbackIndicator : public engine::Behaviour {
public:
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<Slingshot> slingshot;

    void Awake() override;
    void OnDestroy() override;

private:
    void OnWind(float pull);
    void OnSlingshotLaunch();
};
