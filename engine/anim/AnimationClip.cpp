/*
 * Reads animation clips from JSON and evaluates their tracks at a given time. Each reader checks
 * its own piece and returns false with a message, and each level above puts its position in front,
 * so the final text leads to the faulty key. Once everything is read, the keys and events are
 * sorted and the length is stretched to cover them; sampling depends on that order. Track names
 * are checked against the property registry while reading, so modules must register their
 * properties before clips that use them are loaded.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatedProperty.h"

namespace engine {

// Maps progress 0..1 within a segment to a blend factor, with 0 and 1 staying fixed for each
// shape. At t = 0.5, EaseIn gives 0.25, EaseOut 0.75 and EaseInOut 0.5.
float ApplyEase(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::Step:
            // Holds the starting value for the whole segment and jumps when the next key is
            // reached.
            return t >= 1.f ? 1.f : 0.f;
        case Ease::EaseIn:
            return t * t;
        case Ease::EaseOut:
            return 1.f - (1.f - t) * (1.f - t);
        case Ease::EaseInOut:
            return t * t * (3.f - 2.f * t);
    }
    return t;
}

// Needs keys sorted by time and room for `components` floats in `out`. A track without keys leaves
// `out` as it was. `relative` is not applied here; the result is the raw key value.
void AnimationTrack::Sample(float t, float* out) const {
    if (keys.empty()) return;
    const Keyframe* a = &keys.front();
    if (t <= a->time || keys.size() == 1) {
        std::copy_n(a->value.begin(), components, out);
        return;
    }
    const Keyframe& last = keys.back();
    // Returning the stored value, not a blend, makes the end of the track exact. With both ends
    // handled, a t strictly between them has a key on either side, so `next - 1` and `*next` below
    // are valid.
    if (t >= last.time) {
        std::copy_n(last.value.begin(), components, out);
        return;
    }
    // First key after t (keys are few per track: a linear scan would do, this is as cheap).
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    // Two keys at the same time make a jump: with keys at 0, 0.5, 0.5 and 1, sampling at 0.5
    // starts from the second of the pair.
    const Keyframe& b = *next;
    a = &*(next - 1);
    float span = b.time - a->time;
    float u = span > 0.f ? (t - a->time) / span : 1.f;
    // The ease belongs to the key that starts the segment, so the last key's ease has no effect.
    // For values 0 to 10 over 0.5 s with easeOut, t = 0.25 gives u = 0.5, eased to 0.75, and the
    // result 7.5.
    u = ApplyEase(a->ease, u);
    for (int i = 0; i < components; ++i) out[i] = a->value[i] + (b.value[i] - a->value[i]) * u;
}

// Call again after changing keys or events by hand. The sorts are stable, so entries with equal
// times keep their listed order, which decides the direction of a jump between two keys.
void AnimationClip::Finish() {
    for (auto& track : tracks) {
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& x, const Keyframe& y) { return x.time < y.time; });
        // Reads the last key as the latest one, so it must follow the sort. The length only grows:
        // 0.5 with a last key at 0.8 becomes 0.8, while 2 stays 2.
        if (!track.keys.empty()) length = std::max(length, track.keys.back().time);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& x, const AnimationEvent& y) { return x.time < y.time; });
    if (!events.empty()) length = std::max(length, events.back().time);
}

namespace {

bool ReadEase(const nlohmann::json& j, Ease& ease, std::string& error) {
    // The comma operator stores the message and then returns false; the readers below use the same
    // form.
    if (!j.is_string()) return error = "\"ease\" must be a text", false;
    const std::string s = j.get<std::string>();
    if (s == "linear") ease = Ease::Linear;
    else if (s == "step") ease = Ease::Step;
    else if (s == "easeIn") ease = Ease::EaseIn;
    else if (s == "easeOut") ease = Ease::EaseOut;
    else if (s == "easeInOut") ease = Ease::EaseInOut;
    else return error = "unknown ease '" + s + "' (linear, step, easeIn, easeOut, easeInOut)", false;
    return true;
}

bool ReadNumber(const nlohmann::json& j, const char* key, float& out, std::string& error, bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (required) error = std::string("missing \"") + key + "\"";
        // A missing optional number counts as success and leaves `out` at the caller's default.
        return !required;
    }
    if (!it->is_number()) return error = std::string("\"") + key + "\" must be a number", false;
    out = it->get<float>();
    // Checked after the conversion, because a valid JSON number such as 1e39 is too large for a
    // float.
    if (!std::isfinite(out)) return error = std::string("\"") + key + "\" must be finite", false;
    return true;
}

bool ReadTrack(const nlohmann::json& j, AnimationTrack& track, std::string& error) {
    if (!j.is_object()) return error = "a track must be an object", false;
    if (auto it = j.find("path"); it != j.end()) {
        if (!it->is_string()) return error = "\"path\" must be a text", false;
        track.path = it->get<std::string>();
    }
    auto prop = j.find("property");
    if (prop == j.end() || !prop->is_string()) return error = "missing \"property\" (a text)", false;
    track.property = prop->get<std::string>();
    // Looked up by name alone, without an object, so whether the target really has the property is
    // not known until binding.
    track.components = AnimatedProperty::ComponentsOf(track.property);
    if (track.components == 0) return error = "unknown property '" + track.property + "'", false;
    if (auto it = j.find("relative"); it != j.end()) {
        if (!it->is_boolean()) return error = "\"relative\" must be true or false", false;
        track.relative = it->get<bool>();
    }
    auto keys = j.find("keys");
    if (keys == j.end() || !keys->is_array() || keys->empty()) return error = "missing \"keys\" (a non-empty array)", false;
    // Prefix properties (material values) may be narrower than 4: the first key decides.
    int width = track.components;
    for (size_t i = 0; i < keys->size(); ++i) {
        const auto& k = (*keys)[i];
        std::string where = "keys[" + std::to_string(i) + "]: ";
        if (!k.is_object()) return error = where + "a key must be an object", false;
        Keyframe key;
        if (!ReadNumber(k, "t", key.time, error, true)) return error = where + error, false;
        auto v = k.find("v");
        if (v == k.end()) return error = where + "missing \"v\"", false;
        if (v->is_number()) {
            // A bare number is the same as an array of one. The first key sets the width and later
            // keys must match it: after [1, 0, 0], a plain 1 is refused.
            if (i == 0) width = 1;
            if (width != 1) return error = where + "expected " + std::to_string(width) + " numbers", false;
            key.value[0] = v->get<float>();
        } else if (v->is_array() && !v->empty() && v->size() <= 4) {
            int n = static_cast<int>(v->size());
            if (i == 0) width = n;
            if (n != width) return error = where + "expected " + std::to_string(width) + " numbers", false;
            for (int c = 0; c < n; ++c) {
                if (!(*v)[c].is_number()) return error = where + "\"v\" must hold numbers", false;
                key.value[c] = (*v)[c].get<float>();
            }
        } else {
            return error = where + "\"v\" must be a number or an array of 1 to 4 numbers", false;
        }
        if (auto e = k.find("ease"); e != k.end() && !ReadEase(*e, key.ease, error)) return error = where + error, false;
        track.keys.push_back(key);
    }
    // Goes by the count 4 alone, which is what prefix properties report. A "material." track with
    // one number per key passes, while "localScale" with two numbers fails because its count is 3.
    bool prefixed = track.components == 4 && width < 4;
    if (width != track.components && !prefixed)
        return error = "property '" + track.property + "' takes " + std::to_string(track.components) + " numbers per key",
               false;
    // From here on the count is the width of the keys, and Sample writes that many floats.
    track.components = width;
    return true;
}

// Fills `ev` as it goes, so after a failure it may be partly set; the caller then drops the whole
// clip.
bool ReadEvent(const nlohmann::json& j, AnimationEvent& ev, std::string& error) {
    if (!j.is_object()) return error = "an event must be an object", false;
    if (!ReadNumber(j, "t", ev.time, error, true)) return false;
    auto f = j.find("function");
    if (f == j.end() || !f->is_string() || f->get<std::string>().empty())
        return error = "missing \"function\" (a method name)", false;
    ev.function = f->get<std::string>();
    if (auto a = j.find("arg"); a != j.end()) {
        // The order matters: is_number() is also true for integers, so they are tested first. 1 is
        // passed on as an int, 1.0 as a float, and null leaves the argument at its default.
        if (a->is_boolean()) ev.arg = a->get<bool>();
        else if (a->is_number_integer()) ev.arg = a->get<int>();
        else if (a->is_number()) ev.arg = a->get<float>();
        else if (a->is_string()) ev.arg = a->get<std::string>();
        else if (!a->is_null()) return error = "\"arg\" must be a bool, number or text", false;
    }
    return true;
}

}  // namespace

// Returns null at the first problem, with a message such as: clip 'Show': tracks[0]: keys[2]:
// missing "v". On success `error` is left untouched.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, std::string name, std::string& error) {
    if (!j.is_object()) {
        error = "clip '" + name + "': expected an object";
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    // Uses clip->name because `name` has already been moved from.
    auto fail = [&](const std::string& what) -> std::shared_ptr<AnimationClip> {
        error = "clip '" + clip->name + "': " + what;
        return nullptr;
    };
    std::string e;
    // Optional: without it the length starts at 0 and Finish() extends it to the last key or
    // event.
    if (!ReadNumber(j, "length", clip->length, e, false)) return fail(e);
    if (clip->length < 0) return fail("\"length\" must not be negative");
    if (auto it = j.find("loop"); it != j.end()) {
        if (!it->is_boolean()) return fail("\"loop\" must be true or false");
        clip->loop = it->get<bool>();
    }
    if (auto it = j.find("tracks"); it != j.end()) {
        if (!it->is_array()) return fail("\"tracks\" must be an array");
        for (size_t i = 0; i < it->size(); ++i) {
            AnimationTrack t;
            if (!ReadTrack((*it)[i], t, e)) return fail("tracks[" + std::to_string(i) + "]: " + e);
            clip->tracks.push_back(std::move(t));
        }
    }
    if (auto it = j.find("events"); it != j.end()) {
        if (!it->is_array()) return fail("\"events\" must be an array");
        for (size_t i = 0; i < it->size(); ++i) {
            AnimationEvent ev;
            if (!ReadEvent((*it)[i], ev, e)) return fail("events[" + std::to_string(i) + "]: " + e);
            clip->events.push_back(std::move(ev));
        }
    }
    // The data may list keys and events in any order, so this has to run before the clip is handed
    // out for sampling.
    clip->Finish();
    return clip;
}

}  // namespace engine
