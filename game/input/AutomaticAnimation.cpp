/*
 * Registers the designer's animation description by field name: the nested structs come first,
 * then the component that holds a base layer and a list of further layers. A layer in turn holds
 * its elements and its timing settings. Nothing here plays or builds an animation.
 */
#include "game/input/AutomaticAnimation.h"

using AA = AutomaticAnimation;

ENGINE_STRUCT(AA::Element) {
    s.Field("element", &AA::Element::element);
    s.Field("animType", &AA::Element::animType);
    s.Field("delay", &AA::Element::delay);
    s.Field("foldedOut", &AA::Element::foldedOut);
}

// LayerSettings is another name for UIAnimTimings, so these entries describe that shared struct.
// The slide offset that UIAnimSettings adds to it has no entry here.
ENGINE_STRUCT(AA::LayerSettings) {
    s.Field("defaultShowDelay", &AA::LayerSettings::defaultShowDelay);
    s.Field("defaultHideDelay", &AA::LayerSettings::defaultHideDelay);
    s.Field("defaultShowDuration", &AA::LayerSettings::defaultShowDuration);
    s.Field("defaultHideDuration", &AA::LayerSettings::defaultHideDuration);
    s.Field("defaultRotationAmount", &AA::LayerSettings::defaultRotationAmount);
    s.Field("defaultOverscaleAmount", &AA::LayerSettings::defaultOverscaleAmount);
}

ENGINE_STRUCT(AA::Layer) {
    s.Field("name", &AA::Layer::name);
    s.Field("layerType", &AA::Layer::layerType);
    s.Field("parameterName", &AA::Layer::parameterName);
    s.Field("elements", &AA::Layer::elements);
    s.Field("settings", &AA::Layer::settings);
    s.Field("foldedOut", &AA::Layer::foldedOut);
}

ENGINE_COMPONENT(AutomaticAnimation, engine::Behaviour) {
    type.Field("controller", &AutomaticAnimation::controller);
    type.Field("baseLayer", &AutomaticAnimation::baseLayer);
    type.Field("layers", &AutomaticAnimation::layers);
    type.Field("showBaseLayer", &AutomaticAnimation::showBaseLayer);
    type.Field("showCustomLayers", &AutomaticAnimation::showCustomLayers);
}
