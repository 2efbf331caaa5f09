#pragma once
// Ready-made show/hide animations for UI elements, so that screens and HUD flags are authored
// as a list of elements with an animation kind instead of hand-made keyframes.
//
// Every element has a shown pose (where the designer put it, at full size and opacity) and a
// hidden pose that depends on its kind: SCALE (shrunk to nothing, with an overshoot on the way
// in), SLIDE (moved away by `slideOffset`), ROT_SCALE (shrunk and turned), ROTATE (turned by
// `rotationAmount`) and FADE (transparent; a canvas group's alpha when the element has one). In a show clip each element starts `delay` seconds
// after the previous one (the first at once) and takes `showDuration`; a hide clip runs the
// elements in reverse order, `hideDelay` apart, each taking `hideDuration`.
//
// Layer builders make whole controller layers:
//   SCREEN: states "Idle" (default), "Show" (ends by calling OnShowAnimationFinished, then goes
//           to "Idle") and "Hide" (ends by calling OnHideAnimationFinished and stays hidden);
//   BOOL_TOGGLE_DEFAULT_HIDE / BOOL_TOGGLE_DEFAULT_SHOW: a bool parameter switches the layer
//           between "Hidden"/"Shown" through "Show"/"Hide";
//   IDLE_ANIMATION: one looping "Idle" state with a gentle pulse.
// The game registers these as the animation controllers' builders when its library starts, so
// controller files read the data forms below. Data form of a builder: {"type": "BOOL_TOGGLE_DEFAULT_HIDE", "parameter": "Bomb",
//   "elements": [{"path": "Bomb", "anim": "SCALE", "delay": 0.25}], "settings": {...}}
// and, for a single clip, {"clip": "show"|"hide"|"shown"|"hidden"|"idle", "elements": [...]}.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/math/Vector2.h"
#include "game/input/UIAnimType.h"

struct UIAnimElement {
    std::string path;
    UIAnimType anim = UIAnimType::SCALE;
    float delay = -1.f;  // negative: the layer's default show delay
};

struct UIAnimSettings : UIAnimTimings {
    engine::Vector2 slideOffset{0.f, -1000.f};
};

enum class UILayerType { SCREEN, BOOL_TOGGLE_DEFAULT_HIDE, BOOL_TOGGLE_DEFAULT_SHOW, IDLE_ANIMATION };

class ClipBuilders {
public:
    using AnimationClip = engine::AnimationClip;
    using AnimatorController = engine::AnimatorController;
    using AnimatorLayer = engine::AnimatorLayer;

    static std::shared_ptr<AnimationClip> Show(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s,
                                               const std::string& endEvent = {});
    static std::shared_ptr<AnimationClip> Hide(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s,
                                               const std::string& endEvent = {});
    // Still poses (one key per track).
    static std::shared_ptr<AnimationClip> Shown(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s);
    static std::shared_ptr<AnimationClip> Hidden(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s);
    // A looping pulse around the shown pose.
    static std::shared_ptr<AnimationClip> Idle(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s);

    // A layer of the given type. `parameter` is the bool of toggle layers (added to the
    // controller when missing).
    static AnimatorLayer Layer(AnimatorController& controller, std::string name, UILayerType type,
                               const std::string& parameter, const std::vector<UIAnimElement>& elements,
                               const UIAnimSettings& s, const std::string& showEvent = {},
                               const std::string& hideEvent = {});

    // Data forms (see above). Null/false with `error` on bad data.
    static std::shared_ptr<AnimationClip> ClipFromJson(const nlohmann::json& j, std::string& error);
    static bool LayerFromJson(AnimatorController& controller, const std::string& name, const nlohmann::json& j,
                              AnimatorLayer& out, std::string& error);
};
