#pragma once
// The two paint colours of a car (CarData::ColorPair). A header of its own, so that the garage's
// vehicle records can hold one without the whole car.

#include "engine/core/math/Color.h"
#include "engine/data/FieldCodec.h"

struct CarDataColorPair {
    engine::Color primary = engine::Color(1, 1, 1, 1);
    engine::Color secondary = engine::Color(1, 1, 1, 1);
};

ENGINE_STRUCT_DECLARE(CarDataColorPair);
