/*
 * Runs the states of a shared, read-only controller on one object and its descendants, keeping the
 * changing part (layer playback, parameter values, property bindings) in the component. Setters
 * and play requests first call EnsureRuntime, which rebuilds that part when the controller pointer
 * has changed, and then record a value or a pending request. Evaluate does the work: per layer it
 * applies the request, advances time and looks for a transition; then WritePose blends the layers
 * into the bound properties, and last the collected clip events go out. AnimatorSystem calls
 * Evaluate from the frame or physics pass.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

namespace engine {

ENGINE_COMPONENT(Animator, Behaviour) {
    ENGINE_FIELD(controller);
    ENGINE_FIELD(speed);
    ENGINE_FIELD(updateMode);
    ENGINE_FIELD(keepAnimatorStateOnDisable);
    // Callable by name from data (button click bindings, messages) with the text argument.
    type.Method("Play", &Animator::PlayMessage);
    type.Method("SetTrigger", &Animator::SetTriggerMessage);
    type.Method("ResetTrigger", &Animator::ResetTriggerMessage);
}

// Play gets its default arguments here: any layer, and kKeepTime, so a button bound to a state
// that is already playing does not restart it.
void Animator::PlayMessage(const std::string& state) { Play(state); }
void Animator::SetTriggerMessage(const std::string& name) { SetTrigger(name); }
void Animator::ResetTriggerMessage(const std::string& name) { ResetTrigger(name); }

namespace {
// Events fired by one animator in one evaluation are capped, so a looping clip with a tiny
// length and a huge time step cannot stall the frame.
constexpr int kMaxLoopsPerStep = 64;
}  // namespace

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    EnsureRuntime();
}

// Called first by the setters, the play requests and Evaluate, because `controller` is a public
// field that can be assigned without SetController. A changed pointer drops playback, parameters
// and bindings together, since the indices in them refer to the old asset. The const getters
// cannot call this and compare runtimeFor_ themselves.
void Animator::EnsureRuntime() {
    if (runtimeFor_ == controller && (controller == nullptr || layers_.size() == controller->layers.size())) return;
    runtimeFor_ = controller;
    bound_ = false;
    bindings_.clear();
    trackBindings_.clear();
    layers_.clear();
    params_.clear();
    if (!controller) return;
    layers_.resize(controller->layers.size());
    ResetState();
}

void Animator::ResetState() {
    if (!controller || runtimeFor_ != controller) return;
    for (size_t i = 0; i < layers_.size(); ++i) {
        // A fresh LayerRun has state -1 and no pending request, so a Play not yet applied is lost
        // and the next Evaluate enters the default state.
        layers_[i] = LayerRun{};
        layers_[i].weight = controller->layers[i].weight;
    }
    params_.assign(controller->parameters.size(), ParamValue{});
    for (size_t i = 0; i < params_.size(); ++i) {
        const auto& p = controller->parameters[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        params_[i].b = p.defaultBool;
    }
}

void Animator::OnEnable() { Runtime::Current().RequireSystem<AnimatorSystem>().Add(this); }

void Animator::OnDisable() {
    if (auto* sys = Runtime::Current().GetSystem<AnimatorSystem>()) sys->Remove(this);
    // Like the reference animator, a disabled one starts over (default states and parameter
    // values) unless asked to keep its state. The bind-time defaults are kept.
    if (!keepAnimatorStateOnDisable) ResetState();
}

// --- parameters -----------------------------------------------------------------------

int Animator::FindParam(std::string_view name, AnimatorParameterType type, const char* op) const {
    if (!controller) {
        if (warned_.insert("<none>").second)
            Debug::LogWarning("Animator on '" + gameObject()->name() + "' has no controller (" + op + ")");
        return -1;
    }
    int i = controller->FindParameter(name);
    // A Trigger also fits where a Bool is asked for, as both live in ParamValue::b: SetBool and
    // GetBool work on triggers, but SetTrigger on a Bool parameter is refused with -1.
    bool fits = i >= 0 && (controller->parameters[i].type == type ||
                           (type == AnimatorParameterType::Bool &&
                            controller->parameters[i].type == AnimatorParameterType::Trigger));
    if (!fits) {
        if (warned_.insert(std::string(name)).second)
            Debug::LogWarning("Animator on '" + gameObject()->name() + "': parameter '" + std::string(name) +
                              (i < 0 ? "' does not exist." : "' is of another type (" + std::string(op) + ")"));
        return -1;
    }
    return i;
}

void Animator::SetBool(std::string_view name, bool value) {
    EnsureRuntime();
    if (int i = FindParam(name, AnimatorParameterType::Bool, "SetBool"); i >= 0) params_[i].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    int i = FindParam(name, AnimatorParameterType::Bool, "GetBool");
    if (i < 0) return false;
    // Until the runtime state is built for this controller, params_ belongs to another one or is
    // empty, so the asset's default is the right answer. The other getters follow the same rule.
    return runtimeFor_ == controller ? params_[i].b : controller->parameters[i].defaultBool;
}
void Animator::SetInteger(std::string_view name, int value) {
    EnsureRuntime();
    if (int i = FindParam(name, AnimatorParameterType::Int, "SetInteger"); i >= 0) params_[i].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    int i = FindParam(name, AnimatorParameterType::Int, "GetInteger");
    if (i < 0) return 0;
    return runtimeFor_ == controller ? params_[i].i : controller->parameters[i].defaultInt;
}
void Animator::SetFloat(std::string_view name, float value) {
    EnsureRuntime();
    if (int i = FindParam(name, AnimatorParameterType::Float, "SetFloat"); i >= 0) params_[i].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = FindParam(name, AnimatorParameterType::Float, "GetFloat");
    if (i < 0) return 0.f;
    return runtimeFor_ == controller ? params_[i].f : controller->parameters[i].defaultFloat;
}
void Animator::SetTrigger(std::string_view name) {
    EnsureRuntime();
    if (int i = FindParam(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) params_[i].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    EnsureRuntime();
    if (int i = FindParam(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) params_[i].b = false;
}
bool Animator::HasParameter(std::string_view name) const { return controller && controller->FindParameter(name) >= 0; }

// --- layers and states ----------------------------------------------------------------

int Animator::layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }
std::string Animator::GetLayerName(int layer) const {
    return layer >= 0 && layer < layerCount() ? controller->layers[layer].name : std::string();
}
int Animator::GetLayerIndex(std::string_view name) const { return controller ? controller->FindLayer(name) : -1; }
float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.f;
    if (layer == 0) return 1.f;
    return runtimeFor_ == controller ? layers_[layer].weight : controller->layers[layer].weight;
}
void Animator::SetLayerWeight(int layer, float weight) {
    EnsureRuntime();
    if (layer > 0 && layer < layerCount()) layers_[layer].weight = std::clamp(weight, 0.f, 1.f);
}

bool Animator::FindState(std::string_view name, int layer, int& outLayer, int& outState) const {
    if (!controller) return false;
    // "Layer.State" names the layer too.
    std::string_view stateName = name;
    int onlyLayer = layer;
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        int l = controller->FindLayer(name.substr(0, dot));
        // The part before the first dot counts as a layer only if one has that name, and it then
        // overrides the `layer` argument. Otherwise the whole text is looked up, so a state may
        // itself be called "a.b". With no layer chosen, the first layer that has the state wins.
        if (l >= 0) {
            onlyLayer = l;
            stateName = name.substr(dot + 1);
        }
    }
    for (int l = 0; l < layerCount(); ++l) {
        if (onlyLayer >= 0 && l != onlyLayer) continue;
        int s = controller->layers[l].FindState(stateName);
        if (s >= 0) {
            outLayer = l;
            outState = s;
            return true;
        }
    }
    return false;
}

bool Animator::FindStateOrWarn(std::string_view name, int layer, int& outLayer, int& outState) const {
    if (FindState(name, layer, outLayer, outState)) return true;
    Debug::LogWarning("Animator on '" + gameObject()->name() + "': state '" + std::string(name) +
                      "' could not be found");
    return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    EnsureRuntime();
    int l = -1, s = -1;
    if (!FindStateOrWarn(stateName, layer, l, s)) return;
    Pending p;
    p.state = s;
    // Normalized time becomes seconds: 0.5 in a 2 s state starts at 1 s. kKeepTime is passed on
    // untouched, because -infinity times a length of 0 would be NaN and no longer equal to the
    // marker.
    p.startTime = normalizedTime == kKeepTime ? kKeepTime : normalizedTime * controller->layers[l].states[s].length();
    // There is one slot per layer: a later request before the next Evaluate replaces this one.
    layers_[l].pending = p;
}

void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
    EnsureRuntime();
    int l = -1, s = -1;
    if (!FindStateOrWarn(stateName, layer, l, s)) return;
    Pending p;
    p.state = s;
    p.startTime = fixedTime;
    layers_[l].pending = p;
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float fixedTransitionDuration, int layer,
                                    float fixedTimeOffset, float normalizedTransitionTime) {
    EnsureRuntime();
    int l = -1, s = -1;
    if (!FindStateOrWarn(stateName, layer, l, s)) return;
    Pending p;
    p.state = s;
    p.startTime = fixedTimeOffset;
    p.crossFade = true;
    p.durationSeconds = std::max(0.f, fixedTransitionDuration);
    p.transitionProgress = std::clamp(normalizedTransitionTime, 0.f, 1.f);
    layers_[l].pending = p;
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset, float normalizedTransitionTime) {
    EnsureRuntime();
    int l = -1, s = -1;
    if (!FindStateOrWarn(stateName, layer, l, s)) return;
    const AnimatorLayer& L = controller->layers[l];
    int from = layers_[l].current.state;
    // The duration is a fraction of the state being left, or of the target when nothing plays yet:
    // 0.25 while a 2 s state plays gives a 0.5 s fade. The offset is a fraction of the target's
    // own length.
    float sourceLength = from >= 0 ? L.states[from].length() : L.states[s].length();
    float offset = normalizedTimeOffset == kKeepTime ? kKeepTime : normalizedTimeOffset * L.states[s].length();
    CrossFadeInFixedTime(stateName, normalizedTransitionDuration * sourceLength, l, offset, normalizedTransitionTime);
}

AnimatorStateInfo Animator::Info(int layer, const Playback& pb) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const AnimatorLayer& L = controller->layers[layer];
    int s = pb.state >= 0 ? pb.state : L.defaultState;
    if (s < 0 || s >= static_cast<int>(L.states.size())) return info;
    const AnimatorState& st = L.states[s];
    info.name = st.name;
    info.layerName = L.name;
    info.length = st.length();
    // 3 s into a 2 s state gives 1.5: one loop done and half of the next.
    info.normalizedTime = pb.time / info.length;
    info.speed = st.speed;
    info.loop = st.loop();
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    if (runtimeFor_ != controller) return Info(layer, Playback{});
    const LayerRun& L = layers_[layer];
    // StartTransition moves the target into `current` at once and the state being left into
    // `previous`, so during a transition the state reported as current is `previous` and the next
    // one is `current`.
    return Info(layer, L.inTransition ? L.previous : L.current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    if (runtimeFor_ != controller) return Info(layer, Playback{});
    return Info(layer, layers_[layer].current);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && runtimeFor_ == controller && layers_[layer].inTransition;
}

// --- evaluation -----------------------------------------------------------------------

float Animator::StateSpeed(int layer, int state) const {
    const AnimatorState& st = controller->layers[layer].states[state];
    float v = speed * st.speed;
    if (st.speedParameter >= 0) v *= params_[st.speedParameter].f;
    return v;
}

void Animator::Enter(int layer, Playback& pb, int state, float time, std::vector<FiredEvent>& fired) {
    pb.state = state;
    pb.time = std::max(0.f, time);
    const AnimatorState& st = controller->layers[layer].states[state];
    if (!st.clip) return;
    // Events placed exactly at the entry time fire on entry.
    float len = st.clip->length;
    float clipTime = st.loop() && len > 0.f ? std::fmod(pb.time, len) : pb.time;
    // Advance skips events at its own starting time, so one at exactly this point would otherwise
    // be lost.
    for (const auto& ev : st.clip->events)
        if (std::fabs(ev.time - clipTime) < 1e-6f) fired.push_back({ev.function, ev.arg, st.name});
}

void Animator::Advance(int layer, Playback& pb, float dt, std::vector<FiredEvent>& fired) {
    if (pb.state < 0) return;
    float step = dt * StateSpeed(layer, pb.state);
    float prev = pb.time;
    // Time is not wrapped or held at the clip length here: it keeps counting so that normalized
    // time can pass 1 and exit times beyond the first loop can be reached. SampleState does the
    // wrapping.
    pb.time = std::max(0.f, pb.time + step);
    if (step <= 0.f) return;
    const AnimatorState& st = controller->layers[layer].states[pb.state];
    if (!st.clip || st.clip->events.empty()) return;
    const float len = st.clip->length;
    if (!st.loop() || len <= 0.f) {
        // The range is open at the start and closed at the end, so an event on the boundary
        // between two steps fires once.
        for (const auto& ev : st.clip->events)
            if (ev.time > prev && ev.time <= pb.time) fired.push_back({ev.function, ev.arg, st.name});
        return;
    }
    // For a loop, event times are laid out over the loop numbers touched by this step. With a 1 s
    // clip, an event at 0.5 and a step from 0.9 to 2.1, k runs from 0 to 2 and gives 0.5, 1.5 and
    // 2.5, of which 1.5 fires.
    long first = static_cast<long>(std::floor(prev / len));
    long last = static_cast<long>(std::floor(pb.time / len));
    last = std::min(last, first + kMaxLoopsPerStep);
    for (long k = first; k <= last; ++k) {
        for (const auto& ev : st.clip->events) {
            float t = static_cast<float>(k) * len + ev.time;
            if (t > prev && t <= pb.time) fired.push_back({ev.function, ev.arg, st.name});
        }
    }
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        const ParamValue& v = params_[c.parameter];
        const AnimatorParameterType type = controller->parameters[c.parameter].type;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v.b;
                break;
            case ConditionMode::IfNot:
                ok = !v.b;
                break;
            case ConditionMode::Greater:
                ok = type == AnimatorParameterType::Int ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold;
                break;
            case ConditionMode::Less:
                ok = type == AnimatorParameterType::Int ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold;
                break;
            case ConditionMode::Equals:
                ok = static_cast<float>(v.i) == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = static_cast<float>(v.i) != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::StartTransition(int layer, int to, float offsetSeconds, float durationSeconds, float progress,
                               std::vector<FiredEvent>& fired) {
    LayerRun& L = layers_[layer];
    if (durationSeconds <= 0.f || L.current.state < 0 || progress >= 1.f) {
        L.inTransition = false;
        L.previous = {};
        Enter(layer, L.current, to, offsetSeconds, fired);
        return;
    }
    // This must come before Enter, which overwrites `current`. If a fade was still running, its
    // source is dropped here and the new fade starts from the old target alone.
    L.previous = L.current;
    Enter(layer, L.current, to, offsetSeconds, fired);
    L.inTransition = true;
    L.transitionDuration = durationSeconds;
    L.transitionElapsed = progress * durationSeconds;
}

// Takes the first fitting transition in list order, so that order is the priority, and at most one
// per call.
bool Animator::CheckTransitions(int layer, std::vector<FiredEvent>& fired) {
    LayerRun& L = layers_[layer];
    const AnimatorLayer& CL = controller->layers[layer];
    if (L.current.state < 0) return false;
    const AnimatorState& cur = CL.states[L.current.state];
    const float len = cur.length();
    // Whole loops count: an exit time of 0.75 holds from 0.75 onwards, in later loops too, while
    // 1.5 needs one and a half loops.
    const float nt = L.current.time / len;
    for (const auto& t : CL.transitions) {
        if (t.from >= 0 && t.from != L.current.state) continue;
        // Without this test, an any-state transition whose bool stays true would restart its own
        // target again and again.
        if (t.from < 0 && !t.canTransitionToSelf && t.to == L.current.state) continue;
        if (t.hasExitTime && nt < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        // Triggers are used up only by the transition taken. params_ is shared by all layers and
        // lower layers are evaluated first, so a trigger used here is already off for the layers
        // above in the same evaluation.
        for (const auto& c : t.conditions)
            if (controller->parameters[c.parameter].type == AnimatorParameterType::Trigger) params_[c.parameter].b = false;
        const float duration = t.fixedDuration ? t.duration : t.duration * len;
        StartTransition(layer, t.to, t.offset * CL.states[t.to].length(), duration, 0.f, fired);
        return true;
    }
    return false;
}

void Animator::ApplyPending(int layer, std::vector<FiredEvent>& fired) {
    LayerRun& L = layers_[layer];
    if (!L.pending) return;
    Pending p = *L.pending;
    L.pending.reset();
    bool same = L.current.state == p.state;
    // During a fade `current` is its target, so asking again for that target lets the fade run on.
    // The state being left is not `same`; asking for it starts it anew from 0.
    if (p.startTime == kKeepTime && same) return;  // already playing: keep going
    float start = p.startTime == kKeepTime ? 0.f : p.startTime;
    // A plain Play passes duration 0, which makes StartTransition cut and end a running fade.
    if (p.crossFade)
        StartTransition(layer, p.state, start, p.durationSeconds, p.transitionProgress, fired);
    else
        StartTransition(layer, p.state, start, 0.f, 0.f, fired);
}

// Resolves the tracks of all clips to slots in bindings_, where tracks with the same path and
// property share one binding, so that layers blend into one value per property. trackBindings_
// gets exactly one entry per track, in track order, which SampleState relies on when it indexes by
// track.
void Animator::BindAll() {
    bindings_.clear();
    trackBindings_.clear();
    bound_ = true;
    if (!controller) return;
    std::map<std::pair<std::string, std::string>, int> byKey;
    for (const auto& layer : controller->layers) {
        for (const auto& st : layer.states) {
            if (!st.clip || trackBindings_.count(st.clip.get())) continue;
            std::vector<int>& slots = trackBindings_[st.clip.get()];
            for (const auto& track : st.clip->tracks) {
                auto key = std::make_pair(track.path, track.property);
                auto found = byKey.find(key);
                if (found != byKey.end()) {
                    int b = found->second;
                    // A shared binding fits only with an equal component count. A stored -1 means
                    // that this pair failed before and has been logged already.
                    slots.push_back(b >= 0 && bindings_[b].property.components == track.components ? b : -1);
                    continue;
                }
                int index = -1;
                Transform* t = track.path.empty() ? transform() : transform()->Find(track.path);
                std::optional<PropertyBinding> pb;
                if (t) pb = AnimatedProperty::Bind(t->gameObject(), track.property);
                if (pb && *pb && pb->components == track.components) {
                    Binding b;
                    b.property = std::move(*pb);
                    // The value found now becomes the default for writeDefaults and the base for
                    // relative tracks, so binding in the middle of an animation would record an
                    // animated value.
                    b.property.get(b.defaults);
                    bindings_.push_back(std::move(b));
                    index = static_cast<int>(bindings_.size()) - 1;
                } else {
                    Debug::LogWarning("Animator on '" + gameObject()->name() + "': clip '" + st.clip->name +
                                      "' animates '" + track.property + "' of '" + track.path +
                                      (t ? "', which that object does not have" : "', which does not exist"));
                }
                byKey[key] = index;
                slots.push_back(index);
            }
        }
    }
}

void Animator::Rebind() {
    EnsureRuntime();
    BindAll();
}

void Animator::SampleState(int layer, const Playback& pb, std::vector<float>& out, std::vector<char>& has) const {
    if (pb.state < 0) return;
    const AnimatorState& st = controller->layers[layer].states[pb.state];
    if (!st.clip) return;
    auto it = trackBindings_.find(st.clip.get());
    if (it == trackBindings_.end()) return;
    const float len = st.clip->length;
    float t = pb.time;
    if (st.loop() && len > 0.f)
        t = std::fmod(t, len);
    else
        t = std::min(t, len);
    const auto& tracks = st.clip->tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        int b = it->second[i];
        if (b < 0) continue;
        float v[4] = {};
        tracks[i].Sample(t, v);
        // Relative tracks add to the bind-time default, not to the layer below: default 10 and
        // sample 2 give 12.
        for (int c = 0; c < tracks[i].components; ++c)
            out[b * 4 + c] = tracks[i].relative ? bindings_[b].defaults[c] + v[c] : v[c];
        has[b] = 1;
    }
}

// Builds the pose in `acc`, four floats per binding, from layer 0 upwards, and writes to the
// objects only at the end. accHas marks what is to be written, `animated` what a clip really
// drove.
void Animator::WritePose() {
    const size_t n = bindings_.size();
    if (n == 0) return;
    std::vector<float> acc(n * 4, 0.f), a(n * 4), b(n * 4);
    std::vector<char> accHas(n, 0), animated(n, 0), ha(n), hb(n);
    for (int li = 0; li < layerCount(); ++li) {
        const LayerRun& L = layers_[li];
        if (L.current.state < 0) continue;
        const AnimatorState& cur = controller->layers[li].states[L.current.state];
        if (li == 0) {
            for (size_t i = 0; i < n; ++i) {
                // During a fade the target state's writeDefaults decides. Without it the present
                // value serves as the blend base but is not marked, so a property that nothing
                // animates is left alone.
                if (cur.writeDefaults) {
                    std::copy_n(bindings_[i].defaults, 4, &acc[i * 4]);
                    accHas[i] = 1;
                } else {
                    bindings_[i].property.get(&acc[i * 4]);
                }
            }
        }
        const float w = li == 0 ? 1.f : L.weight;
        // A layer of weight 0 adds nothing to the pose, yet Evaluate still runs its time,
        // transitions and events.
        if (w <= 0.f) continue;
        std::fill(ha.begin(), ha.end(), 0);
        SampleState(li, L.current, a, ha);
        if (L.inTransition) {
            std::fill(hb.begin(), hb.end(), 0);
            SampleState(li, L.previous, b, hb);
            float t = L.transitionDuration > 0.f ? std::clamp(L.transitionElapsed / L.transitionDuration, 0.f, 1.f) : 1.f;
            for (size_t i = 0; i < n; ++i) {
                if (!ha[i] && !hb[i]) continue;
                for (int c = 0; c < 4; ++c) {
                    // A side that does not animate this property stands in with the value from the
                    // layers below. From 0 to 10, with 0.5 s of a 2 s fade elapsed, t is 0.25 and
                    // the result 2.5.
                    float from = hb[i] ? b[i * 4 + c] : acc[i * 4 + c];
                    float to = ha[i] ? a[i * 4 + c] : acc[i * 4 + c];
                    a[i * 4 + c] = from + (to - from) * t;
                }
                ha[i] = 1;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (!ha[i]) continue;
            // Moves the result towards this layer by its weight: 10 below and 20 here at weight
            // 0.25 give 12.5.
            for (int c = 0; c < 4; ++c) acc[i * 4 + c] += (a[i * 4 + c] - acc[i * 4 + c]) * w;
            accHas[i] = 1;
            animated[i] = 1;
        }
    }
    // Restored defaults first, animated values last: two bindings may reach one property
    // ("localScale" and "localScale.x"), and the animated one must win.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
            if (accHas[i] && animated[i] == pass) bindings_[i].property.set(&acc[i * 4]);
}

void Animator::Evaluate(float deltaTime) {
    if (!controller) return;
    EnsureRuntime();
    if (!bound_) BindAll();
    std::vector<FiredEvent> fired;
    for (int li = 0; li < layerCount(); ++li) {
        LayerRun& L = layers_[li];
        // With a request waiting, the default state is skipped, so its entry events do not fire
        // for a state that would be left at once.
        if (L.current.state < 0 && !L.pending) {
            int start = controller->layers[li].defaultState;
            if (start >= 0 && start < static_cast<int>(controller->layers[li].states.size()))
                Enter(li, L.current, start, 0.f, fired);
        }
        ApplyPending(li, fired);
        Advance(li, L.current, deltaTime, fired);
        if (L.inTransition) {
            Advance(li, L.previous, deltaTime, fired);
            // The fade runs on the animator's speed without the state speeds. The absolute value
            // lets it finish during backward play; at speed 0 it stands still.
            L.transitionElapsed += deltaTime * std::fabs(speed);
            if (L.transitionElapsed >= L.transitionDuration) {
                L.inTransition = false;
                L.previous = {};
            }
        }
        // This runs after the advance, so exit times see the new time, and a fade that ended just
        // now can be followed by another at once. A state entered here is first advanced by the
        // next evaluation.
        if (!L.inTransition) CheckTransitions(li, fired);
    }
    WritePose();
    if (fired.empty()) return;
    // Handlers may destroy this animator or swap its controller: the events were copied.
    Ref<Animator> self(this);
    for (const auto& f : fired) {
        if (!self) break;
        GameObject* go = gameObject();
        if (Trace::enabled())
            Trace::Write("anim_event", {{"object", go->name()}, {"state", f.state}, {"function", f.function}});
        go->SendMessage(f.function, f.arg, SendMessageOptions::RequireReceiver);
    }
}

// --- system ---------------------------------------------------------------------------

void AnimatorSystem::Add(Animator* a) {
    for (auto& r : animators_)
        if (r.get() == a) return;
    animators_.emplace_back(a);
}

// The slot is emptied and not erased; Run removes empty slots after its loop.
void AnimatorSystem::Remove(Animator* a) {
    for (auto& r : animators_)
        if (r.get() == a) r = nullptr;
}

void AnimatorSystem::Run(bool physics, float dt) {
    // Event handlers can enable or disable animators and so change animators_ during the loop. The
    // copy keeps the iteration valid; additions wait for the next run, and animators disabled
    // meanwhile fail the check below.
    auto snapshot = animators_;
    for (auto& ref : snapshot) {
        Animator* a = ref.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        bool isPhysics = a->updateMode == AnimatorUpdateMode::AnimatePhysics;
        if (isPhysics != physics) continue;
        float step = physics ? dt
                     : a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                                          : Time::deltaTime();
        Runtime::GuardedCall(a, "Animator", [&] { a->Evaluate(step); });
    }
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

void AnimatorSystem::OnAnimate() { Run(false, 0.f); }
void AnimatorSystem::OnPhysicsStep(float dt) { Run(true, dt); }

}  // namespace engine
