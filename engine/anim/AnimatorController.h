#pragma once
// An animation controller asset: parameters, and layers of states joined by transitions.
// Each state plays one clip (or none); transitions fire when all their conditions hold (and,
// with an exit time, once the source state has played that far), blending over a duration.
// Triggers are consumed by the transition that uses them. Loaded from data files under
// content/anim/ and shared, read-only, by every animator that uses it.
//
// Data form (JSON):
//   {"parameters": [{"name": "Bomb", "type": "bool", "default": false}, ...],   // bool|int|float|trigger
//    "clips": {"Show": {clip, see AnimationClip.h}, "Pop": {"build": {...}}},   // builders: below
//    "layers": [{"name": "Base Layer", "weight": 1, "default": "Idle",
//                "states": [{"name": "Idle"}, {"name": "Show", "clip": "Show", "speed": 1}],
//                "transitions": [{"from": "Show", "to": "Idle", "exitTime": 1, "duration": 0},
//                                {"from": "Any", "to": "Hide", "conditions": [["Hidden", "if"]]}]},
//               {"name": "Bomb", "build": {"type": "BOOL_TOGGLE_DEFAULT_HIDE", ...}}]}
// Conditions are [parameter, mode] or [parameter, mode, threshold]; modes: "if", "ifNot" (bools
// and triggers), "greater", "less" (numbers), "equals", "notEqual" (integers).
// Durations are fractions of the source state's length unless "fixedDuration" is true.
// A "build" object is handed to the registered builders (AnimationBuilders): the runtime has
// no vocabulary of ready-made animations; the game registers its screen animations.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.f;
};

struct AnimatorTransition {
    int from = -1;  // -1: from any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;  // normalized time of the source
    float duration = 0.f;
    bool fixedDuration = false;
    float offset = 0.f;  // normalized start time of the destination
    bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be empty: the state holds still
    float speed = 1.f;
    int speedParameter = -1;  // a float parameter multiplying the speed, or -1
    bool writeDefaults = true;
    // A state without a clip lasts one second for its normalized time.
    float length() const { return clip && clip->length > 0.f ? clip->length : 1.f; }
    bool loop() const { return clip && clip->loop; }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1.f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // in priority order; any-state ones first

    int FindState(std::string_view name) const;
};

class AnimatorController;

// Makers of clips and whole layers from the "build" objects of controller files. Either may
// be empty; a file that uses a missing one is refused with an error naming the place.
struct AnimationBuilders {
    // A clip from `build`; null with `error` on bad data.
    std::function<std::shared_ptr<AnimationClip>(const nlohmann::json& build, std::string& error)> clip;
    // The layer `name` from `build` into `out` (it may add parameters to `controller`); false
    // with `error` on bad data.
    std::function<bool(AnimatorController& controller, const std::string& name, const nlohmann::json& build,
                       AnimatorLayer& out, std::string& error)>
        layer;
};

class AnimatorController {
public:
    std::string name;  // the file it came from, or the name given
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view name) const;
    int FindLayer(std::string_view name) const;

    // Reads a controller; returns null with `error` naming the place of the fault.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& j, std::string name,
                                                              std::string& error);
    // Loads (once per path, then shared) a controller file. Errors are logged with the path.
    static std::shared_ptr<const AnimatorController> Load(const std::string& path, std::string* error = nullptr);
    // Adds a parameter unless one of that name exists; returns its index (used by builders).
    int EnsureParameter(const std::string& name, AnimatorParameterType type);

    // Installs the builders that read "build" objects (one set per process: the layer that
    // owns the vocabulary registers it when its library starts) and returns the previous set.
    // Controllers already loaded keep what they were built with.
    static AnimationBuilders SetBuilders(AnimationBuilders builders);
};

}  // namespace engine

#include <filesystem>

#include "engine/data/Content.h"
#include "engine/data/FieldCodec.h"

namespace engine {

// A controller field in scene data: the file's path under the content directory
// ("anim/hud.json"), or null for none.
template <>
struct FieldCodec<std::shared_ptr<const AnimatorController>> {
    static bool Read(const nlohmann::json& j, std::shared_ptr<const AnimatorController>& v, LoadContext& ctx,
                     std::string& error) {
        v = nullptr;
        if (j.is_null()) return true;
        if (!j.is_string()) return error = "expected the path of a controller file under content/", false;
        const std::string rel = j.get<std::string>();
        const std::string path = ctx.ContentPath(rel);
        if (path.empty()) return error = "controller path '" + rel + "' leaves the content directory", false;
        std::string why;
        v = AnimatorController::Load(path, &why);
        if (!v) return error = why, false;
        return true;
    }
    // Written as it is read: relative to the content directory (a loaded controller is named
    // by its full path).
    static nlohmann::json Write(const std::shared_ptr<const AnimatorController>& v) {
        if (!v) return nullptr;
        const std::string dir = (std::filesystem::path(Content::Directory()) / "").lexically_normal().string();
        if (v->name.rfind(dir, 0) == 0) return v->name.substr(dir.size());
        return v->name;
    }
    static void Copy(const std::shared_ptr<const AnimatorController>& s, std::shared_ptr<const AnimatorController>& d,
                     const CloneMap&) {
        d = s;
    }
};

}  // namespace engine
