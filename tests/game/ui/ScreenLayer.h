#pragma once
// A screen's SCREEN animation layer with one element that scales in and out, for tests that
// build a screen by hand instead of loading its template.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimatorController.h"

inline std::shared_ptr<const engine::AnimatorController> ScreenLayerController(const std::string& elementPath,
                                                                                 double showSeconds,
                                                                                 double hideSeconds,
                                                                                 const std::string& name) {
    const nlohmann::json layers = {
        {"layers",
         {{{"name", "Base Layer"},
           {"build",
            {{"type", "SCREEN"},
             {"elements", {{{"path", elementPath}, {"anim", "SCALE"}, {"delay", 0}}}},
             {"settings", {{"defaultShowDuration", showSeconds}, {"defaultHideDuration", hideSeconds}}}}}}}}};
    std::string error;
    auto controller = engine::AnimatorController::FromJson(layers, name, error);
    EXPECT_TRUE(controller) << error;
    return controller;
}
