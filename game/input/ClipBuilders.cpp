/*
 * Turns lists of UI elements into animation clips, and clips into whole controller layers, either
 * from C++ calls or from JSON. The JSON entry points check and read their input into elements and
 * settings, then call the same builders that code can call directly. Show and Hide place the
 * elements one after another in time and leave the keyframes to AddElement, while Shown and Hidden
 * use AddPose for still poses. Layer wires such clips into states and transitions, which refer to
 * states by their index in the layer. The only state shared beyond a call is the builder
 * registration made at start-up.
 */
#include "game/input/ClipBuilders.h"

#include <algorithm>
#include <optional>

using engine::AnimationClip;
using engine::AnimationTrack;
using engine::AnimatorController;
using engine::AnimatorLayer;
using engine::AnimatorParameterType;
using engine::AnimatorState;
using engine::AnimatorTransition;
using engine::ConditionMode;
using engine::Ease;
using engine::Keyframe;
using engine::Vector2;

namespace {

// The game's screen animations are what controller files' "build" objects describe.
[[maybe_unused]] const bool registered = [] {
    // Runs while static objects are initialised, so no other code has to call it. The bool exists
    // only to give this call a place to run.
    engine::AnimatorController::SetBuilders({&ClipBuilders::ClipFromJson, &ClipBuilders::LayerFromJson});
    return true;
}();

// Copies just the values given, so further components keep the defaults of Keyframe. The copy has
// no bounds check: v must not hold more values than k.value has room for.
Keyframe Key(float t, std::initializer_list<float> v, Ease ease = Ease::Linear) {
    Keyframe k;
    k.time = t;
    std::copy(v.begin(), v.end(), k.value.begin());
    k.ease = ease;
    return k;
}

AnimationTrack Track(const std::string& path, const char* property, int components, bool relative,
                     std::vector<Keyframe> keys) {
    AnimationTrack t;
    t.path = path;
    t.property = property;
    t.components = components;
    t.relative = relative;
    t.keys = std::move(keys);
    return t;
}

// ROT_SCALE answers true to both Scales and Turns, so such an element gets two tracks, one for its
// scale and one for its angle. The other kinds get one track each.
bool Scales(UIAnimType a) { return a == UIAnimType::SCALE || a == UIAnimType::ROT_SCALE; }
bool Turns(UIAnimType a) { return a == UIAnimType::ROTATE || a == UIAnimType::ROT_SCALE; }

// Tracks of one element moving from hidden to shown (show) or back (hide) between t0 and t1.
void AddElement(AnimationClip& clip, const UIAnimElement& e, const UIAnimSettings& s, float t0, float t1, bool show) {
    const float d = t1 - t0;
    const float over = s.defaultOverscaleAmount;
    if (Scales(e.anim)) {
        std::vector<Keyframe> keys;
        if (show) {
            // The overshoot comes at 60% of the way in. With t0 = 0.5 and t1 = 1.0 the keys lie at
            // 0.5, 0.8 and 1.0. Z stays at 1 throughout, as only the flat size changes.
            keys = {Key(t0, {0, 0, 1}, Ease::EaseOut), Key(t0 + 0.6f * d, {over, over, 1}, Ease::EaseInOut),
                    Key(t1, {1, 1, 1})};
        } else {
            // On the way out the overshoot comes earlier, at 30%, which leaves most of the time
            // for shrinking. With t0 = 0.5 and t1 = 1.0 it lies at 0.65.
            keys = {Key(t0, {1, 1, 1}, Ease::EaseOut), Key(t0 + 0.3f * d, {over, over, 1}, Ease::EaseIn),
                    Key(t1, {0, 0, 1})};
        }
        clip.tracks.push_back(Track(e.path, "localScale", 3, false, std::move(keys)));
    }
    if (Turns(e.anim)) {
        const float r = s.defaultRotationAmount;
        // The track is relative, so 0 is the angle the designer set. Showing turns from r to 0 and
        // hiding goes on from 0 to -r, so both turn in the same direction: with r = 90 the angle
        // runs 90 to 0, then 0 to -90.
        std::vector<Keyframe> keys = show ? std::vector<Keyframe>{Key(t0, {r}, Ease::EaseOut), Key(t1, {0})}
                                          : std::vector<Keyframe>{Key(t0, {0}, Ease::EaseIn), Key(t1, {-r})};
        clip.tracks.push_back(Track(e.path, "localEulerAngles.z", 1, true, std::move(keys)));
    }
    if (e.anim == UIAnimType::SLIDE) {
        const Vector2 o = s.slideOffset;
        // Relative as well: {0, 0} is the place the designer chose and o is the distance from it,
        // so one offset serves elements anywhere on the screen. Hiding leaves by the way that
        // showing came in.
        std::vector<Keyframe> keys = show ? std::vector<Keyframe>{Key(t0, {o.x, o.y}, Ease::EaseOut), Key(t1, {0, 0})}
                                          : std::vector<Keyframe>{Key(t0, {0, 0}, Ease::EaseIn), Key(t1, {o.x, o.y})};
        clip.tracks.push_back(Track(e.path, "anchoredPosition", 2, true, std::move(keys)));
    }
    if (e.anim == UIAnimType::FADE) {
        std::vector<Keyframe> keys = show ? std::vector<Keyframe>{Key(t0, {0}, Ease::EaseOut), Key(t1, {1})}
                                          : std::vector<Keyframe>{Key(t0, {1}, Ease::EaseIn), Key(t1, {0})};
        clip.tracks.push_back(Track(e.path, "alpha", 1, false, std::move(keys)));
    }
}

// Writes one key at time 0 for the same properties that AddElement animates, so a pose state holds
// what the moving clips change. The hidden values are those a show clip starts from. A kind added
// to AddElement needs its pose here too.
void AddPose(AnimationClip& clip, const UIAnimElement& e, const UIAnimSettings& s, bool shown) {
    if (Scales(e.anim)) clip.tracks.push_back(Track(e.path, "localScale", 3, false, {shown ? Key(0, {1, 1, 1}) : Key(0, {0, 0, 1})}));
    if (Turns(e.anim))
        clip.tracks.push_back(Track(e.path, "localEulerAngles.z", 1, true, {Key(0, {shown ? 0.f : s.defaultRotationAmount})}));
    if (e.anim == UIAnimType::SLIDE) {
        Keyframe k = shown ? Key(0, {0, 0}) : Key(0, {s.slideOffset.x, s.slideOffset.y});
        clip.tracks.push_back(Track(e.path, "anchoredPosition", 2, true, {k}));
    }
    if (e.anim == UIAnimType::FADE) clip.tracks.push_back(Track(e.path, "alpha", 1, false, {Key(0, {shown ? 1.f : 0.f})}));
}

// The clip builders call this last, once tracks and events are in place, so that Finish works on
// the complete clip.
std::shared_ptr<AnimationClip> Finished(std::shared_ptr<AnimationClip> c, const std::string& name) {
    c->name = name;
    c->Finish();
    return c;
}

// Appends to out as it goes, so a failure can leave the elements before the bad one in it; callers
// drop the list when this returns false. Each failing return uses the comma operator to set the
// error text and then give false. An empty array is accepted.
bool ReadElements(const nlohmann::json& j, std::vector<UIAnimElement>& out, std::string& error) {
    auto es = j.find("elements");
    if (es == j.end() || !es->is_array()) return error = "missing \"elements\" (an array)", false;
    for (size_t i = 0; i < es->size(); ++i) {
        const auto& e = (*es)[i];
        std::string where = "elements[" + std::to_string(i) + "]: ";
        if (!e.is_object()) return error = where + "an element must be an object", false;
        UIAnimElement el;
        // Path, anim and delay are each optional: without them an element keeps an empty path,
        // SCALE and a delay of -1.
        if (auto p = e.find("path"); p != e.end()) {
            if (!p->is_string()) return error = where + "\"path\" must be a text", false;
            el.path = p->get<std::string>();
        }
        if (auto a = e.find("anim"); a != e.end()) {
            if (!a->is_string()) return error = where + "\"anim\" must be a text", false;
            const std::string s = a->get<std::string>();
            std::optional<UIAnimType> type = UIAnimTypeFromName(s);
            if (!type) return error = where + "unknown \"anim\" '" + s + "' (SCALE, SLIDE, ROT_SCALE, ROTATE, FADE)", false;
            el.anim = *type;
        }
        if (auto d = e.find("delay"); d != e.end()) {
            // A negative delay is refused because negative values mark "use the default show
            // delay" inside the program. To ask for that default, a file leaves the key out.
            if (!d->is_number() || d->get<float>() < 0) return error = where + "\"delay\" must be a number >= 0", false;
            el.delay = d->get<float>();
        }
        out.push_back(el);
    }
    return true;
}

// Overwrites only the settings that the file names and leaves the rest at their defaults, so a
// file without "settings" is valid. A "settings" that is present but not an object, null included,
// is an error.
bool ReadSettings(const nlohmann::json& j, UIAnimSettings& s, std::string& error) {
    auto it = j.find("settings");
    if (it == j.end()) return true;
    if (!it->is_object()) return error = "\"settings\" must be an object", false;
    struct Field {
        const char* key;
        float* value;
    };
    // Pairs each JSON key with the address of the member it fills, so one loop does the type check
    // and the write for all of them.
    for (Field f : {Field{"defaultShowDelay", &s.defaultShowDelay}, Field{"defaultHideDelay", &s.defaultHideDelay},
                    Field{"defaultShowDuration", &s.defaultShowDuration},
                    Field{"defaultHideDuration", &s.defaultHideDuration},
                    Field{"defaultRotationAmount", &s.defaultRotationAmount},
                    Field{"defaultOverscaleAmount", &s.defaultOverscaleAmount}}) {
        auto v = it->find(f.key);
        if (v == it->end()) continue;
        if (!v->is_number()) return error = std::string("settings.") + f.key + " must be a number", false;
        *f.value = v->get<float>();
    }
    // Checked after the loop, so it covers the values that will really be used, read or default. A
    // duration of 0 would put the first and last key of a track at the same time.
    if (s.defaultShowDuration <= 0 || s.defaultHideDuration <= 0)
        return error = "show and hide durations must be above 0", false;
    if (auto o = it->find("slideOffset"); o != it->end()) {
        if (!o->is_array() || o->size() != 2 || !(*o)[0].is_number() || !(*o)[1].is_number())
            return error = "settings.slideOffset must be [x, y]", false;
        s.slideOffset = Vector2((*o)[0].get<float>(), (*o)[1].get<float>());
    }
    return true;
}

// A value that is not a text reads as empty, just like a missing key. Callers therefore treat both
// alike: a number under "clip" ends in the error for an unknown kind, and one under "event" means
// no event.
std::string ReadText(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::shared_ptr<AnimationClip> ClipBuilders::Show(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s,
                                                  const std::string& endEvent) {
    auto clip = std::make_shared<AnimationClip>();
    float start = 0.f;
    for (size_t i = 0; i < elements.size(); ++i) {
        // The first element's own delay is not used: it starts at 0. A later delay counts from the
        // start of the element before, not from its end, so elements may overlap. With delays -1,
        // 0.5, -1, a default delay of 0.25 and a duration of 0.5, the starts are 0, 0.5 and 0.75
        // and the length is 1.25.
        if (i > 0) start += elements[i].delay >= 0 ? elements[i].delay : s.defaultShowDelay;
        AddElement(*clip, elements[i], s, start, start + s.defaultShowDuration, true);
    }
    clip->length = (elements.empty() ? 0.f : start) + s.defaultShowDuration;
    // The event sits exactly at the clip's end, so the length must be set before it is added.
    if (!endEvent.empty()) clip->events.push_back({clip->length, endEvent, {}});
    return Finished(clip, "Show");
}

std::shared_ptr<AnimationClip> ClipBuilders::Hide(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s,
                                                  const std::string& endEvent) {
    auto clip = std::make_shared<AnimationClip>();
    float start = 0.f;
    // The test lowers i before the body runs, so three elements are visited as 2, 1, 0 and an
    // empty list skips the loop without the unsigned index wrapping. Element delays play no part
    // here. With a hide delay of 0.1 and a duration of 0.3 the starts are 0, 0.1 and 0.2, and the
    // length is 0.5.
    for (size_t i = elements.size(); i-- > 0;) {
        AddElement(*clip, elements[i], s, start, start + s.defaultHideDuration, false);
        if (i > 0) start += s.defaultHideDelay;
    }
    clip->length = start + s.defaultHideDuration;
    if (!endEvent.empty()) clip->events.push_back({clip->length, endEvent, {}});
    return Finished(clip, "Hide");
}

std::shared_ptr<AnimationClip> ClipBuilders::Shown(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s) {
    auto clip = std::make_shared<AnimationClip>();
    for (auto& e : elements) AddPose(*clip, e, s, true);
    return Finished(clip, "Shown");
}

std::shared_ptr<AnimationClip> ClipBuilders::Hidden(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s) {
    auto clip = std::make_shared<AnimationClip>();
    for (auto& e : elements) AddPose(*clip, e, s, false);
    return Finished(clip, "Hidden");
}

// The first and last keys are equal, so the loop joins without a jump. Every element pulses in
// scale, whatever its kind, and all of them together, since delays are not used.
std::shared_ptr<AnimationClip> ClipBuilders::Idle(const std::vector<UIAnimElement>& elements, const UIAnimSettings& s) {
    (void)s;
    auto clip = std::make_shared<AnimationClip>();
    clip->loop = true;
    clip->length = 1.f;
    for (auto& e : elements) {
        clip->tracks.push_back(Track(e.path, "localScale", 3, false,
                                     {Key(0, {1, 1, 1}, Ease::EaseInOut), Key(0.5f, {1.05f, 1.05f, 1}, Ease::EaseInOut),
                                      Key(1, {1, 1, 1})}));
    }
    return Finished(clip, "Idle");
}

AnimatorLayer ClipBuilders::Layer(AnimatorController& controller, std::string name, UILayerType type,
                                  const std::string& parameter, const std::vector<UIAnimElement>& elements,
                                  const UIAnimSettings& s, const std::string& showEvent, const std::string& hideEvent) {
    AnimatorLayer layer;
    layer.name = std::move(name);
    // Returns the index of the state just added. Transitions store these indices, so states must
    // not be reordered or removed afterwards.
    auto state = [&](const char* n, std::shared_ptr<const AnimationClip> clip) {
        AnimatorState st;
        st.name = n;
        st.clip = std::move(clip);
        layer.states.push_back(std::move(st));
        return static_cast<int>(layer.states.size()) - 1;
    };
    auto exitTo = [&](int from, int to) {
        AnimatorTransition t;
        t.from = from;
        t.to = to;
        t.hasExitTime = true;
        t.exitTime = 1.f;
        layer.transitions.push_back(t);
    };
    switch (type) {
        case UILayerType::SCREEN: {
            // Idle has no clip, so it animates nothing itself. Show returns to it, but Hide gets
            // no transition out and so stays at its end. No transition leads into Show or Hide
            // here: whoever runs the screen must start them.
            int idle = state("Idle", nullptr);
            int show = state("Show", Show(elements, s, showEvent.empty() ? "OnShowAnimationFinished" : showEvent));
            state("Hide", Hide(elements, s, hideEvent.empty() ? "OnHideAnimationFinished" : hideEvent));
            layer.defaultState = idle;
            exitTo(show, idle);
            break;
        }
        case UILayerType::BOOL_TOGGLE_DEFAULT_HIDE:
        case UILayerType::BOOL_TOGGLE_DEFAULT_SHOW: {
            // The conditions below hold this index, not the parameter's name.
            int p = controller.EnsureParameter(parameter, AnimatorParameterType::Bool);
            int hidden = state("Hidden", Hidden(elements, s));
            int shown = state("Shown", Shown(elements, s));
            int show = state("Show", Show(elements, s, showEvent));
            int hide = state("Hide", Hide(elements, s, hideEvent));
            layer.defaultState = type == UILayerType::BOOL_TOGGLE_DEFAULT_HIDE ? hidden : shown;
            // These transitions have a condition but no exit time set, unlike those of exitTo,
            // which have an exit time and no condition.
            auto when = [&](int from, int to, bool on) {
                AnimatorTransition t;
                t.from = from;
                t.to = to;
                t.conditions.push_back({p, on ? ConditionMode::If : ConditionMode::IfNot, 0.f});
                layer.transitions.push_back(t);
            };
            // Turning the bool on takes Hidden through Show to Shown; turning it off goes back
            // through Hide. The links between show and hide let a change in mid-animation reverse
            // it: if the bool goes off while Show is playing, the layer goes to Hide without first
            // reaching Shown.
            when(hidden, show, true);
            when(hide, show, true);
            when(shown, hide, false);
            when(show, hide, false);
            exitTo(show, shown);
            exitTo(hide, hidden);
            break;
        }
        case UILayerType::IDLE_ANIMATION:
            state("Idle", Idle(elements, s));
            break;
    }
    return layer;
}

std::shared_ptr<AnimationClip> ClipBuilders::ClipFromJson(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) return error = "\"build\" must be an object", nullptr;
    std::vector<UIAnimElement> elements;
    UIAnimSettings s;
    // Elements and settings are checked before the kind of clip, so their errors are reported
    // first.
    if (!ReadElements(j, elements, error) || !ReadSettings(j, s, error)) return nullptr;
    const std::string kind = ReadText(j, "clip");
    const std::string ev = ReadText(j, "event");
    if (kind == "show") return Show(elements, s, ev);
    if (kind == "hide") return Hide(elements, s, ev);
    if (kind == "shown") return Shown(elements, s);
    if (kind == "hidden") return Hidden(elements, s);
    if (kind == "idle") return Idle(elements, s);
    error = "\"clip\" must be show, hide, shown, hidden or idle";
    return nullptr;
}

bool ClipBuilders::LayerFromJson(AnimatorController& controller, const std::string& name, const nlohmann::json& j,
                                 AnimatorLayer& out, std::string& error) {
    if (!j.is_object()) return error = "\"build\" must be an object", false;
    const std::string type = ReadText(j, "type");
    UILayerType t;
    if (type == "SCREEN") t = UILayerType::SCREEN;
    else if (type == "BOOL_TOGGLE_DEFAULT_HIDE") t = UILayerType::BOOL_TOGGLE_DEFAULT_HIDE;
    else if (type == "BOOL_TOGGLE_DEFAULT_SHOW") t = UILayerType::BOOL_TOGGLE_DEFAULT_SHOW;
    else if (type == "IDLE_ANIMATION") t = UILayerType::IDLE_ANIMATION;
    else return error = "\"type\" must be SCREEN, BOOL_TOGGLE_DEFAULT_HIDE, BOOL_TOGGLE_DEFAULT_SHOW or IDLE_ANIMATION", false;
    std::string parameter = ReadText(j, "parameter");
    bool toggle = t == UILayerType::BOOL_TOGGLE_DEFAULT_HIDE || t == UILayerType::BOOL_TOGGLE_DEFAULT_SHOW;
    if (toggle && parameter.empty()) return error = "a toggle layer needs \"parameter\" (a bool)", false;
    if (toggle) {
        // A negative index means there is no such parameter yet, which is fine because Layer adds
        // it. One of another type is refused here, as the If and IfNot conditions need a bool.
        int p = controller.FindParameter(parameter);
        if (p >= 0 && controller.parameters[p].type != AnimatorParameterType::Bool)
            return error = "parameter '" + parameter + "' must be a bool", false;
    }
    std::vector<UIAnimElement> elements;
    UIAnimSettings s;
    // Everything is read before Layer is called, so bad data leaves out untouched and adds no
    // parameter to the controller.
    if (!ReadElements(j, elements, error) || !ReadSettings(j, s, error)) return false;
    out = Layer(controller, name, t, parameter, elements, s, ReadText(j, "showEvent"), ReadText(j, "hideEvent"));
    return true;
}
