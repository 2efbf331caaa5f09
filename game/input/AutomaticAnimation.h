#pragma once
// Designer-side description of the show, hide and idle animations of UI elements. The running
// game only carries it as data: turning it into animation clips is a design-tool matter (the
// clips the screens play come from ClipBuilders, with the same animation kinds).

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodec.h"
#include "game/input/UIAnimType.h"

class AutomaticAnimation : public engine::Behaviour {
public:
    enum class EventType : int { SHOW = 0, HIDE = 1, IDLE_STATIC = 2, IDLE_ANIMATED = 3 };
    // The screens' animation kinds (SCALE 0, SLIDE 1, ROT_SCALE 2, ROTATE 3, FADE 4).
    using AnimType = UIAnimType;
    enum class LayerType : int {
        BOOL_TOGGLE_DEFAULT_HIDE = 0,
        BOOL_TOGGLE_DEFAULT_SHOW = 1,
        IDLE_ANIMATION = 2,
        RESERVED = 3,
    };

    struct Element {
        engine::Ref<engine::GameObject> element;
        AnimType animType = AnimType::SCALE;
        float delay = 0.25f;
        bool foldedOut = false;
    };

    using LayerSettings = UIAnimTimings;

    struct Layer {
        std::string name;
        LayerType layerType = LayerType::BOOL_TOGGLE_DEFAULT_HIDE;
        std::string parameterName;
        std::vector<Element> elements;
        LayerSettings settings;
        bool foldedOut = false;
    };

    // The animation controller this describes.
    std::shared_ptr<const engine::AnimatorController> controller;
    Layer baseLayer = MakeBaseLayer();
    std::vector<Layer> layers;
    bool showBaseLayer = true;
    bool showCustomLayers = false;

private:
    static Layer MakeBaseLayer() {
        Layer l;
        l.name = "Base Layer";
        return l;
    }
};

ENGINE_STRUCT_DECLARE(AutomaticAnimation::Element);
ENGINE_STRUCT_DECLARE(AutomaticAnimation::LayerSettings);
ENGINE_STRUCT_DECLARE(AutomaticAnimation::Layer);
