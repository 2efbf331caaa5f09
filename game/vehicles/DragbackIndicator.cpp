/*
 * Stretches a line as the slingshot is wound. Awake finds the line and the slingshot and
 * subscribes to the wind and launch events; without a slingshot it disables the line and
 * subscribes to nothing. A launch destroys the component, whose OnDestroy then removes the
 * handlers.
 */
#include "game/vehicles/DragbackIndicator.h"

#include "engine/core/FindObjects.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "game/core/GameEvents.h"
#include "game/vehicles/Slingshot.h"

ENGINE_COMPONENT(DragbackIndicator, engine::Behaviour) {
    type.Field("lineRenderer", &DragbackIndicator::lineRenderer);
}

void DragbackIndicator::Awake() {
    if (!lineRenderer) lineRenderer = GetComponent<engine::LineRenderer>();
    slingshot = engine::FindObjectOfType<Slingshot>();
    if (!slingshot) {
        if (lineRenderer) lineRenderer->SetEnabled(false);
        return;
    }
    slingshot->onWind.Add(this, &DragbackIndicator::OnWind);
    GameEvents::onSlingshotLaunch.Add(this, &DragbackIndicator::OnSlingshotLaunch);
}

void DragbackIndicator::OnDestroy() {
    if (slingshot) slingshot->onWind.Remove(this, &DragbackIndicator::OnWind);
    GameEvents::onSlingshotLaunch.Remove(this, &DragbackIndicator::OnSlingshotLaunch);
}

void DragbackIndicator::OnWind(float pull) {
    // Point 1 is the far end: a pull of 0.5 puts it at z = 10.
    if (lineRenderer) lineRenderer->SetPosition(1, {0, 0.05f, engine::Mathf::Lerp(0, 20, pull)});
}

void DragbackIndicator::OnSlingshotLaunch() { engine::Object::Destroy(this); }
