/*
 * Turns a JSON document into an AnimatorController and caches the result by file path. FromJson
 * reads parameters, then named clips, then layers, and within a layer states before transitions,
 * because the later parts refer to the earlier ones by name and store indices. The Read helpers
 * return false and fill `error`, and callers put the place in front, so a message reads like a
 * path into the document. Clips and layers can also come from builder functions registered with
 * SetBuilders, which sit in a mutex-guarded static as the cache does.
 */
#include "engine/anim/AnimatorController.h"

#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"

namespace engine {

// Names match exactly, case included, and the first match wins; ReadLayer rejects a second state
// of the same name. The index is what transitions keep, so states must not be reordered once
// transitions refer to them.
int AnimatorLayer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

// The type is used only when the parameter is added; an existing one keeps its own type and
// default, so a caller that needs a certain type has to check it. New ones go to the end, because
// conditions and states hold indices into this vector.
int AnimatorController::EnsureParameter(const std::string& n, AnimatorParameterType type) {
    int i = FindParameter(n);
    if (i >= 0) return i;
    AnimatorParameter p;
    p.name = n;
    p.type = type;
    parameters.push_back(p);
    return static_cast<int>(parameters.size()) - 1;
}

namespace {

struct Builders {
    std::mutex mutex;
    AnimationBuilders builders;
};
// A function-local static is constructed on first use, so builders can be registered from the
// static initialisers of other source files.
Builders& TheBuilders() {
    static Builders b;
    return b;
}

std::shared_ptr<AnimationClip> BuildClip(const nlohmann::json& build, std::string& error) {
    // The function is copied under the lock and called after the lock is released. The mutex is
    // not recursive, so a builder that loads another controller with a "build" in it would
    // otherwise deadlock.
    decltype(AnimationBuilders::clip) make;
    {
        std::lock_guard lock(TheBuilders().mutex);
        make = TheBuilders().builders.clip;
    }
    // The comma expression sets `error` and then returns the value after the comma; the readers
    // below use this form for their failures.
    if (!make) return error = "\"build\" needs a clip builder, and none is registered", nullptr;
    return make(build, error);
}

bool BuildLayer(AnimatorController& c, const std::string& name, const nlohmann::json& build, AnimatorLayer& out,
                std::string& error) {
    // The controller is passed as changeable, so a layer builder can add the parameters its
    // conditions need through EnsureParameter.
    decltype(AnimationBuilders::layer) make;
    {
        std::lock_guard lock(TheBuilders().mutex);
        make = TheBuilders().builders.layer;
    }
    if (!make) return error = "\"build\" needs a layer builder, and none is registered", false;
    return make(c, name, build, out, error);
}

bool ReadParameter(const nlohmann::json& j, AnimatorParameter& p, std::string& error) {
    if (!j.is_object()) return error = "a parameter must be an object", false;
    auto n = j.find("name");
    if (n == j.end() || !n->is_string() || n->get<std::string>().empty()) return error = "missing \"name\"", false;
    p.name = n->get<std::string>();
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) return error = "parameter '" + p.name + "': missing \"type\"", false;
    const std::string type = t->get<std::string>();
    auto d = j.find("default");
    // A null default counts as absent, and the value that AnimatorParameter starts with stays.
    bool hasDefault = d != j.end() && !d->is_null();
    if (type == "bool" || type == "trigger") {
        p.type = type == "bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
        if (hasDefault) {
            if (!d->is_boolean()) return error = "parameter '" + p.name + "': \"default\" must be true or false", false;
            p.defaultBool = d->get<bool>();
        }
    } else if (type == "int") {
        p.type = AnimatorParameterType::Int;
        if (hasDefault) {
            // 1.0 is refused here, since the parser stores it as a float; the float branch below
            // accepts 1 as well as 1.0.
            if (!d->is_number_integer()) return error = "parameter '" + p.name + "': \"default\" must be a whole number", false;
            p.defaultInt = d->get<int>();
        }
    } else if (type == "float") {
        p.type = AnimatorParameterType::Float;
        if (hasDefault) {
            if (!d->is_number()) return error = "parameter '" + p.name + "': \"default\" must be a number", false;
            p.defaultFloat = d->get<float>();
        }
    } else {
        return error = "parameter '" + p.name + "': unknown type '" + type + "' (bool, int, float, trigger)", false;
    }
    return true;
}

bool ReadFloat(const nlohmann::json& j, const char* key, float& out, std::string& error) {
    auto it = j.find(key);
    // A missing key is success and leaves `out` as it was, so callers put the default there
    // beforehand. A null is not a missing key and fails. ReadBool works alike.
    if (it == j.end()) return true;
    if (!it->is_number()) return error = std::string("\"") + key + "\" must be a number", false;
    out = it->get<float>();
    return true;
}

bool ReadBool(const nlohmann::json& j, const char* key, bool& out, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_boolean()) return error = std::string("\"") + key + "\" must be true or false", false;
    out = it->get<bool>();
    return true;
}

bool ReadCondition(const AnimatorController& c, const nlohmann::json& j, AnimatorCondition& cond, std::string& error) {
    // Examples are ["open", "if"] and ["count", "greater", 3]. A third element after if or ifNot
    // is accepted and ignored.
    if (!j.is_array() || j.size() < 2 || j.size() > 3 || !j[0].is_string() || !j[1].is_string())
        return error = "a condition is [parameter, mode] or [parameter, mode, threshold]", false;
    const std::string name = j[0].get<std::string>();
    cond.parameter = c.FindParameter(name);
    if (cond.parameter < 0) return error = "unknown parameter '" + name + "'", false;
    const std::string mode = j[1].get<std::string>();
    if (mode == "if") cond.mode = ConditionMode::If;
    else if (mode == "ifNot") cond.mode = ConditionMode::IfNot;
    else if (mode == "greater") cond.mode = ConditionMode::Greater;
    else if (mode == "less") cond.mode = ConditionMode::Less;
    else if (mode == "equals") cond.mode = ConditionMode::Equals;
    else if (mode == "notEqual") cond.mode = ConditionMode::NotEqual;
    else return error = "unknown condition mode '" + mode + "'", false;
    AnimatorParameterType type = c.parameters[cond.parameter].type;
    bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    bool modeBool = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
    // ConditionsHold picks the value to read largely by mode, so the mode has to fit the type: if
    // and ifNot read the bool, while a Bool parameter tested with greater would compare the
    // unrelated float.
    if (boolish != modeBool) return error = "mode '" + mode + "' does not fit parameter '" + name + "'", false;
    if ((cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual) && type != AnimatorParameterType::Int)
        return error = "mode '" + mode + "' needs an int parameter ('" + name + "')", false;
    if (!modeBool) {
        if (j.size() != 3 || !j[2].is_number()) return error = "mode '" + mode + "' needs a threshold", false;
        cond.threshold = j[2].get<float>();
    }
    return true;
}

bool ReadTransition(const AnimatorController& c, const AnimatorLayer& layer, const nlohmann::json& j,
                    AnimatorTransition& t, std::string& error) {
    if (!j.is_object()) return error = "a transition must be an object", false;
    auto from = j.find("from");
    auto to = j.find("to");
    if (from == j.end() || !from->is_string()) return error = "missing \"from\" (a state name or \"Any\")", false;
    if (to == j.end() || !to->is_string()) return error = "missing \"to\" (a state name)", false;
    const std::string fromName = from->get<std::string>();
    // -1 is the mark that CheckTransitions reads as any state. The word is taken before the states
    // are searched, so a state called "Any" could not be named as a source.
    if (fromName == "Any") {
        t.from = -1;
    } else {
        t.from = layer.FindState(fromName);
        if (t.from < 0) return error = "unknown state '" + fromName + "'", false;
    }
    t.to = layer.FindState(to->get<std::string>());
    if (t.to < 0) return error = "unknown state '" + to->get<std::string>() + "'", false;
    // Presence of the key alone switches the exit time on, so an exitTime of 0 differs from
    // leaving it out.
    if (auto it = j.find("exitTime"); it != j.end()) {
        if (!it->is_number()) return error = "\"exitTime\" must be a number", false;
        t.hasExitTime = true;
        t.exitTime = it->get<float>();
    }
    if (!ReadFloat(j, "duration", t.duration, error) || !ReadFloat(j, "offset", t.offset, error) ||
        !ReadBool(j, "fixedDuration", t.fixedDuration, error) ||
        !ReadBool(j, "canTransitionToSelf", t.canTransitionToSelf, error))
        return false;
    if (t.duration < 0) return error = "\"duration\" must not be negative", false;
    if (auto it = j.find("conditions"); it != j.end()) {
        if (!it->is_array()) return error = "\"conditions\" must be an array", false;
        for (size_t i = 0; i < it->size(); ++i) {
            AnimatorCondition cond;
            if (!ReadCondition(c, (*it)[i], cond, error)) return error = "conditions[" + std::to_string(i) + "]: " + error, false;
            t.conditions.push_back(cond);
        }
    }
    if (!t.hasExitTime && t.conditions.empty())
        return error = "a transition needs conditions or an exit time (it would fire every frame)", false;
    return true;
}

bool ReadLayer(AnimatorController& c, const std::map<std::string, std::shared_ptr<const AnimationClip>>& clips,
               const nlohmann::json& j, AnimatorLayer& layer, std::string& error) {
    if (!j.is_object()) return error = "a layer must be an object", false;
    auto n = j.find("name");
    if (n == j.end() || !n->is_string()) return error = "missing \"name\"", false;
    layer.name = n->get<std::string>();
    auto prefix = [&](const std::string& e) { return "layer '" + layer.name + "': " + e; };
    // A built layer takes its states and transitions from the builder; "states", "default" and
    // "transitions" keys beside "build" are not read.
    if (auto b = j.find("build"); b != j.end()) {
        float weight = 1.f;
        if (!ReadFloat(j, "weight", weight, error)) return error = prefix(error), false;
        if (!BuildLayer(c, layer.name, *b, layer, error)) return error = prefix(error), false;
        // Set after the builder has run, as the builder gets the whole layer and could have
        // changed the weight; the document's value, or 1, wins.
        layer.weight = weight;
        return true;
    }
    if (!ReadFloat(j, "weight", layer.weight, error)) return error = prefix(error), false;
    auto states = j.find("states");
    if (states == j.end() || !states->is_array() || states->empty())
        return error = prefix("missing \"states\" (a non-empty array)"), false;
    for (size_t i = 0; i < states->size(); ++i) {
        const auto& s = (*states)[i];
        std::string where = "states[" + std::to_string(i) + "]: ";
        if (!s.is_object()) return error = prefix(where + "a state must be an object"), false;
        AnimatorState st;
        auto sn = s.find("name");
        if (sn == s.end() || !sn->is_string() || sn->get<std::string>().empty())
            return error = prefix(where + "missing \"name\""), false;
        st.name = sn->get<std::string>();
        if (layer.FindState(st.name) >= 0) return error = prefix("two states named '" + st.name + "'"), false;
        if (auto cl = s.find("clip"); cl != s.end()) {
            if (cl->is_string()) {
                auto it = clips.find(cl->get<std::string>());
                if (it == clips.end()) return error = prefix("state '" + st.name + "': unknown clip '" + cl->get<std::string>() + "'"), false;
                // Named clips are shared: states in different layers point to one object, which
                // Animator::BindAll then resolves once.
                st.clip = it->second;
            } else if (cl->is_object()) {
                std::shared_ptr<AnimationClip> inline_;
                if (cl->contains("build"))
                    inline_ = BuildClip((*cl)["build"], error);
                else
                    inline_ = AnimationClip::FromJson(*cl, st.name, error);
                if (!inline_) return error = prefix("state '" + st.name + "': " + error), false;
                // The name is set through inline_, because st.clip points to a const clip. A built
                // clip gets the state's name this way too, and BindAll shows it in its warnings.
                inline_->name = st.name;
                st.clip = inline_;
            } else {
                return error = prefix("state '" + st.name + "': \"clip\" must be a clip name or a clip"), false;
            }
        }
        if (!ReadFloat(s, "speed", st.speed, error) || !ReadBool(s, "writeDefaults", st.writeDefaults, error))
            return error = prefix("state '" + st.name + "': " + error), false;
        if (auto sp = s.find("speedParameter"); sp != s.end()) {
            if (!sp->is_string()) return error = prefix("state '" + st.name + "': \"speedParameter\" must be a text"), false;
            st.speedParameter = c.FindParameter(sp->get<std::string>());
            // StateSpeed multiplies by the float value of this parameter, so another type would
            // bring in a number that its setters never change.
            if (st.speedParameter < 0 || c.parameters[st.speedParameter].type != AnimatorParameterType::Float)
                return error = prefix("state '" + st.name + "': \"speedParameter\" must name a float parameter"), false;
        }
        layer.states.push_back(std::move(st));
    }
    // Read after all states, so the default may be any of them; without the key the layer keeps
    // the defaultState it started with.
    if (auto d = j.find("default"); d != j.end()) {
        if (!d->is_string()) return error = prefix("\"default\" must be a state name"), false;
        layer.defaultState = layer.FindState(d->get<std::string>());
        if (layer.defaultState < 0) return error = prefix("unknown default state '" + d->get<std::string>() + "'"), false;
    }
    if (auto ts = j.find("transitions"); ts != j.end()) {
        if (!ts->is_array()) return error = prefix("\"transitions\" must be an array"), false;
        // Both lists keep the document's order. A to B, Any to C, B to A becomes Any to C, A to B,
        // B to A, and CheckTransitions takes the first that fits.
        std::vector<AnimatorTransition> any, own;
        for (size_t i = 0; i < ts->size(); ++i) {
            AnimatorTransition t;
            if (!ReadTransition(c, layer, (*ts)[i], t, error))
                return error = prefix("transitions[" + std::to_string(i) + "]: " + error), false;
            (t.from < 0 ? any : own).push_back(t);
        }
        // Transitions from any state are looked at before those of the current state.
        layer.transitions = std::move(any);
        layer.transitions.insert(layer.transitions.end(), own.begin(), own.end());
    }
    return true;
}

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AnimatorController>> byPath;
};
Cache& TheCache() {
    static Cache c;
    return c;
}
// Emptying the map drops only the cache's own references; controllers that animators hold live on
// through their shared_ptr, and the next Load of a path reads the file again.
ClassState resetCache{[] {
    std::lock_guard lock(TheCache().mutex);
    TheCache().byPath.clear();
}};

}  // namespace

AnimationBuilders AnimatorController::SetBuilders(AnimationBuilders builders) {
    std::lock_guard lock(TheBuilders().mutex);
    // After the swap the argument holds the previous set, which goes back to the caller so that it
    // can be put in place again later.
    std::swap(TheBuilders().builders, builders);
    return builders;
}

std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string name,
                                                                       std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    if (!j.is_object()) {
        error = "expected an object";
        return nullptr;
    }
    if (auto ps = j.find("parameters"); ps != j.end()) {
        if (!ps->is_array()) return error = "\"parameters\" must be an array", nullptr;
        for (size_t i = 0; i < ps->size(); ++i) {
            AnimatorParameter p;
            if (!ReadParameter((*ps)[i], p, error)) return error = "parameters[" + std::to_string(i) + "]: " + error, nullptr;
            // Checked before adding, as with states and layers: lookups return the first match, so
            // a second entry of the same name could never be reached by name.
            if (c->FindParameter(p.name) >= 0) return error = "two parameters named '" + p.name + "'", nullptr;
            c->parameters.push_back(p);
        }
    }
    // Named clips live in this local map; the states that use them keep them alive, and an unused
    // one loses this reference on return.
    std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
    if (auto cs = j.find("clips"); cs != j.end()) {
        if (!cs->is_object()) return error = "\"clips\" must be an object of named clips", nullptr;
        for (auto it = cs->begin(); it != cs->end(); ++it) {
            std::shared_ptr<AnimationClip> clip;
            if (it.value().is_object() && it.value().contains("build"))
                clip = BuildClip(it.value()["build"], error);
            else
                clip = AnimationClip::FromJson(it.value(), it.key(), error);
            if (!clip) return error = "clips." + it.key() + ": " + error, nullptr;
            clip->name = it.key();
            clips[it.key()] = clip;
        }
    }
    auto ls = j.find("layers");
    if (ls == j.end() || !ls->is_array() || ls->empty()) return error = "missing \"layers\" (a non-empty array)", nullptr;
    for (size_t i = 0; i < ls->size(); ++i) {
        AnimatorLayer layer;
        if (!ReadLayer(*c, clips, (*ls)[i], layer, error)) return error = "layers[" + std::to_string(i) + "]: " + error, nullptr;
        if (c->FindLayer(layer.name) >= 0) return error = "two layers named '" + layer.name + "'", nullptr;
        c->layers.push_back(std::move(layer));
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path, std::string* error) {
    {
        // The lock covers the lookup and, later, the store, but not the reading between them, so a
        // builder may call Load itself. Two threads loading one path at once may both parse it;
        // the later store stays in the cache. A hit leaves *error untouched.
        std::lock_guard lock(TheCache().mutex);
        auto it = TheCache().byPath.find(path);
        if (it != TheCache().byPath.end()) return it->second;
    }
    // Failures are not cached: a later call with this path tries the file again and, if it still
    // fails, logs again.
    auto fail = [&](const std::string& why) -> std::shared_ptr<const AnimatorController> {
        std::string msg = "Animation controller '" + path + "': " + why;
        Debug::LogError(msg);
        if (error) *error = msg;
        return nullptr;
    };
    std::ifstream in(path);
    if (!in) return fail("cannot be opened");
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail("not valid JSON");
    std::string why;
    auto c = FromJson(j, path, why);
    if (!c) return fail(why);
    std::lock_guard lock(TheCache().mutex);
    TheCache().byPath[path] = c;
    return c;
}

}  // namespace engine
