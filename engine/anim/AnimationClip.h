#pragma once
// An animation clip: key-framed tracks on named properties of objects below an animator
// (paths relative to the animator's object, "" for the object itself), and events that call a
// method by name on the animator's object at given clip times. Clips are plain data shared by
// every animator that plays them; an animator binds the tracks to its own objects.
//
// Data form (JSON):
//   {"length": 0.5, "loop": false,
//    "tracks": [{"path": "Panel", "property": "localScale",
//                "keys": [{"t": 0, "v": [0, 0, 1], "ease": "easeOut"}, {"t": 0.5, "v": [1, 1, 1]}]}],
//    "events": [{"t": 0.5, "function": "OnShowAnimationFinished"}]}
// "ease" shapes the segment from a key to the next: "linear" (default), "step", "easeIn",
// "easeOut", "easeInOut". A track with "relative": true adds its values to the property's
// value at bind time (slides and turns that work wherever the designer placed the element).

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class Ease { Linear, Step, EaseIn, EaseOut, EaseInOut };

float ApplyEase(Ease ease, float t);

struct Keyframe {
    float time = 0.f;
    std::array<float, 4> value{};
    Ease ease = Ease::Linear;  // shape of the segment that starts here
};

struct AnimationTrack {
    std::string path;
    std::string property;
    int components = 1;
    bool relative = false;
    std::vector<Keyframe> keys;  // sorted by time

    // Value at clip time t (held before the first and after the last key).
    void Sample(float t, float* out) const;
};

struct AnimationEvent {
    float time = 0.f;
    std::string function;
    MessageArg arg;
};

class AnimationClip {
public:
    std::string name;
    float length = 0.f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    // Sorts keys and events and sets `length` to cover them when it is shorter.
    void Finish();

    // Reads a clip; returns null with `error` saying what is wrong and where.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& j, std::string name, std::string& error);
};

}  // namespace engine
