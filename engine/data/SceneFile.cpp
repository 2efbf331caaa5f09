/*
 * Builds scenes and templates from JSON files and installs itself as the scene manager's loader at
 * program start. A load reads the text through Content, parses it under a depth bound and hands it
 * to a Reader, which creates inactive objects recursively and queues reference fix-ups that run
 * once the whole file is built. A template instance is made by building the template's description
 * again with the instance's values laid over it. A refused description is thrown up to LoadScene
 * or ReadTemplate, which report it and destroy what was built.
 */
#include "engine/data/SceneFile.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonNesting.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Model.h"

namespace engine {
namespace {
using nlohmann::json;

// Files are designer data, but a runaway file must not take the game down: JSON nesting is
// bounded (the hierarchy of a scene is about half of it), and so are template instances
// inside template instances and the number of objects one file may create.
constexpr int kMaxJsonDepth = 128;
constexpr size_t kMaxInstanceNesting = 16;
constexpr size_t kMaxObjects = 200000;
// Also tells Build that the caller had no better name to offer, in which case an instance goes by
// its template's name.
const std::string kDefaultName = "GameObject";

// Thrown inside the reader, caught where the file was asked for.
struct Refusal {
    // The complete text, with file and place, so the catchers pass it on unchanged.
    std::string message;
};

// The depth is measured on the raw text before a tree is built, because SpelledOutObjects and
// Build later recurse as deep as the file nests.
json Parse(const std::string& text, const std::string& file) {
    if (JsonNesting(text, kMaxJsonDepth) > kMaxJsonDepth)
        throw Refusal{file + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // Cuts the library's tag off the message: "[json.exception.parse_error.101] parse error at
        // ..." becomes "parse error at ...".
        std::string what = e.what();
        if (auto cut = what.find("] "); what.rfind("[json.exception", 0) == 0 && cut != std::string::npos)
            what = what.substr(cut + 2);
        throw Refusal{file + ": not valid JSON: " + what};
    }
    return j;
}

// The objects a description spells out itself (template instances count once, though they may
// hold more): enough to refuse a file that is far too big before building any of it.
size_t SpelledOutObjects(const json& objects) {
    // A root with two plain children counts 3. Entries that are not objects count too and are
    // refused later by Build; a "children" value that is not an array adds nothing here.
    size_t n = 0;
    if (!objects.is_array()) return n;
    for (const json& o : objects) {
        ++n;
        if (!o.is_object()) continue;
        if (auto it = o.find("children"); it != o.end()) n += SpelledOutObjects(*it);
    }
    return n;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// Reads one file and is then discarded. While Build recurses, scope_ and place_ follow the spot
// being read; Defer copies both, so a fix-up that runs at the end still resolves and reports as if
// it ran where it was registered.
class Reader final : public LoadContext {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // A scene without "objects" is valid and stays empty. Any other top-level key is refused, so a
    // misspelt "objects" does not load as an empty scene.
    void ReadScene(const json& j, Scene& scene) {
        if (!j.is_object()) Fail({}, "expected an object {\"objects\": [...]}");
        for (auto& [key, _] : j.items())
            if (key != "objects") Fail({}, "unknown key " + Quoted(key) + " (a scene holds \"objects\")");
        // Must be set before the first Build: the roots' references and the layers of their
        // template instances copy this scope.
        scope_ = {&scene, nullptr};
        if (auto it = j.find("objects"); it != j.end()) {
            if (!it->is_array()) Fail({}, "\"objects\" must be an array of objects");
            if (SpelledOutObjects(*it) > kMaxObjects) Fail({}, "more than " + std::to_string(kMaxObjects) + " objects");
            for (size_t i = 0; i < it->size(); ++i)
                Build((*it)[i], nullptr, &scene, "", i, kDefaultName, {}, false);
        }
        // After the last root, so that a reference in the first object can name the last one.
        RunFixups();
    }

    // Setting building_ makes Build record the first object it creates as the entry's root. The
    // final argument opens a new scope, so paths in the template start at that root and not at the
    // holder.
    void ReadTemplate(const json& j, Transform* holder, Templates::Entry& entry, const std::string& name) {
        building_ = &entry;
        Build(j, holder, nullptr, "", 0, name, {}, true);
        RunFixups();
    }

    // --- LoadContext ---
    GameObject* FindObject(const std::string& path) override {
        // Below a root the path does not include the root's own name: "Body/Wheel" starts at its
        // child "Body".
        if (scope_.root) {
            if (path.empty() || path == ".") return scope_.root;
            return Walk(scope_.root->childObjects(), path);
        }
        if (!scope_.scene || path.empty()) return nullptr;
        return Walk(RootsOf(*scope_.scene), path);
    }
    GameObject* FindTemplate(const std::string& name, std::string& error) override {
        const Templates::Entry* e = Templates::Acquire(name, error);
        if (!e) return nullptr;
        // Build records the root as soon as the object is created, so a template can refer to
        // itself from its own fields. Before that moment there is no object to hand out.
        if (!e->root) {
            error = "template " + Quoted(name) + " is not complete yet";
            return nullptr;
        }
        return e->root.get();
    }
    // All three are copied because scope, place and nesting have moved on by the time the fix-up
    // runs.
    void Defer(std::function<bool(std::string& error)> fixup) override {
        fixups_.push_back({std::move(fixup), scope_, place_, NestedPath()});
    }
    std::string ContentPath(const std::string& relative) const override {
        std::string error;
        return Content::Path(relative, &error);
    }

private:
    // Where paths of references are looked up: the roots of a scene, or below one object.
    struct Scope {
        // At most one of the two is set. With neither, as before a template's root exists,
        // FindObject finds nothing.
        Scene* scene = nullptr;
        GameObject* root = nullptr;
    };
    // Parts left empty are left out of the message by Where.
    struct Place {
        std::string object, component, field;
    };
    struct Fixup {
        std::function<bool(std::string&)> run;
        Scope scope;
        Place place;
        std::string nested;
    };
    // One description of an instance's root, from outermost (the scene) to innermost (a
    // variant's base). Its values win over the ones inside; `scope` is where its reference
    // paths are looked up, nullopt for the instance itself.
    struct Layer {
        // Not owned: points into the document held by LoadScene or ReadTemplate, or into a
        // description held by keepAlive_.
        const json* j;
        std::optional<Scope> scope;
    };

    static std::vector<GameObject*> RootsOf(const Scene& scene) { return scene.GetRootGameObjects(); }

    // Compares the first part of the path with the names on this level and searches the rest below
    // a match. Siblings may share a name: for "Road/Gate" with two objects "Road", the second is
    // searched when the first holds no "Gate". With several full matches the first in list order
    // wins.
    template <class List>
    static GameObject* Walk(const List& level, std::string_view path) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        for (auto& entry : level) {
            GameObject* o = &*entry;
            if (o->name() != head) continue;
            if (slash == std::string_view::npos) return o;
            if (GameObject* found = Walk(o->childObjects(), path.substr(slash + 1))) return found;
        }
        return nullptr;
    }

    // With all parts set this reads: content/scenes/arena.json: object 'Road/Sign', component
    // 'Rotator', field 'worldSpace'. The first part present follows a colon, later ones a comma.
    std::string Where(const Place& p) const {
        std::string s = file_;
        if (!p.object.empty()) s += ": object " + Quoted(p.object);
        if (!p.component.empty())
            s += (p.object.empty() ? ": component " : ", component ") + Quoted(p.component);
        if (!p.field.empty())
            s += (p.object.empty() && p.component.empty() ? ": field " : ", field ") + Quoted(p.field);
        return s;
    }
    // Does not return, so code after a failed check may rely on what was checked.
    [[noreturn]] void Fail(const Place& p, const std::string& why) const {
        throw Refusal{Where(p) + ": " + why};
    }

    void RunFixups() {
        // The size is read again on each turn, so work deferred by a fix-up runs in this same
        // pass. The entry is moved out first because such an addition may reallocate the vector
        // while it runs.
        for (size_t i = 0; i < fixups_.size(); ++i) {
            Fixup f = std::move(fixups_[i]);  // a fix-up may defer more work
            scope_ = f.scope;
            std::string error;
            if (!f.run(error)) throw Refusal{Where(f.place) + ": " + f.nested + error};
        }
        fixups_.clear();
    }

    // The value of `key` from the outermost layer that has it, else from `j`; null if none.
    static const json* Pick(const json& j, const std::vector<Layer>& layers, const char* key) {
        // Presence counts, not the value: "name": null in a layer is picked and then refused by
        // Build, instead of falling through to the template's name.
        for (const Layer& l : layers)
            if (auto it = l.j->find(key); it != l.j->end()) return &*it;
        if (auto it = j.find(key); it != j.end()) return &*it;
        return nullptr;
    }

    // Unknown keys stop the load, so a misspelling is reported and not silently ignored.
    void CheckKeys(const json& j, std::initializer_list<std::string_view> allowed, const Place& where,
                   const char* what) const {
        for (auto& [key, _] : j.items()) {
            bool ok = false;
            for (auto a : allowed) ok = ok || key == a;
            if (!ok) Fail(where, "unknown key " + Quoted(key) + " in " + what);
        }
    }

    // Creates one object with its subtree. For an instance it calls itself on the template's
    // description with the current one added to `layers`, so the object is created only at the
    // innermost description. `layers` runs from outermost to innermost. `newScope` says that `j`
    // is a template's root, whose reference paths start at the new object. A scene root has a null
    // `parent`, a child a null `scene`. On a normal return scope_ is as it was on entry.
    GameObject* Build(const json& j, Transform* parent, Scene* scene, const std::string& parentPath,
                      size_t index, const std::string& defaultName, std::vector<Layer> layers,
                      bool newScope) {
        auto join = [&](const std::string& name) {
            return parentPath.empty() ? name : parentPath + "/" + name;
        };
        // Until the name is known, messages give the position instead, such as "Road/[2]".
        Place here{join("[" + std::to_string(index) + "]"), "", ""};
        if (!j.is_object()) Fail(here, "expected an object");

        // The name decides the path that every error and reference below uses.
        std::string name = defaultName;
        if (auto t = j.find("template"); name == kDefaultName && t != j.end() && t->is_string())
            name = t->get<std::string>();
        if (const json* v = Pick(j, layers, "name"); v) {
            if (!v->is_string()) Fail({here.object, "", "name"}, "expected a text");
            name = v->get<std::string>();
        }
        here.object = join(name);

        if (auto it = j.find("template"); it != j.end()) {
            // An instance may change values on the template's root but not add components or
            // children, so those keys are refused here.
            CheckKeys(j, {"template", "name", "active", "layer", "transform", "fields"}, here,
                      "a template instance");
            if (!it->is_string()) Fail({here.object, "", "template"}, "expected the name of a template");
            std::string tname = it->get<std::string>();
            // Counts the templates stacked on this one root: with 16 layers already held, one more
            // template is refused. Children start again with no layers.
            if (layers.size() >= kMaxInstanceNesting)
                Fail({here.object, "", "template"},
                     "templates nested deeper than " + std::to_string(kMaxInstanceNesting));
            std::string error;
            const Templates::Entry* e = Templates::Acquire(tname, error);
            if (!e) Fail({here.object, "", "template"}, error);
            // An entry still being read means this instance stands inside that template's own
            // description, directly or through other templates. Building it would never come to an
            // end.
            if (e->reading)
                Fail({here.object, "", "template"},
                     "template " + Quoted(tname) + " contains an instance of itself");
            // The template's description stays alive while it is built from.
            std::shared_ptr<const json> description = e->description;
            keepAlive_.push_back(description);
            // This description's reference paths belong to the file it was written in: the
            // instance itself when it is a template's root, else the current file.
            layers.push_back({&j, newScope ? std::nullopt : std::optional<Scope>(scope_)});
            // For a scene instance of template A whose root is an instance of B, the calls see the
            // scene's description, then A's, then B's. The last one creates the object with the
            // layers [scene, A], so Pick asks the scene, A and B in that order.
            return Build(*description, parent, scene, parentPath, index, tname, std::move(layers), true);
        }

        CheckKeys(j, {"name", "active", "layer", "transform", "components", "children", "model", "nodes"}, here,
                  "an object");
        if (j.contains("nodes") && !j.contains("model"))
            Fail({here.object, "", "nodes"}, "\"nodes\" belong to an object placing a \"model\"");
        // Counted again while building, because SpelledOutObjects takes an instance as one object
        // however many its template holds.
        if (++objectCount_ > kMaxObjects) Fail(here, "more than " + std::to_string(kMaxObjects) + " objects");
        GameObject* go = GameObject::CreateUnactivated(name, parent, scene);
        // Later objects find the root already set. It is recorded before components are read,
        // since self-references need it and ReadTemplate destroys a failed build through it.
        if (building_ && !building_->root) building_->root = go;
        // `outer` is put back at the end, so the next sibling looks up its paths where this one's
        // parent did. `own` is what scope_ returns to after each override read in a layer's scope.
        Scope outer = scope_;
        if (newScope) scope_ = {nullptr, go};
        const Scope own = scope_;
        auto scopeOf = [&](const Layer* l) { return l && l->scope ? *l->scope : own; };

        // Layer.
        if (const json* v = Pick(j, layers, "layer"); v) go->SetLayer(ReadLayer(*v, {here.object, "", "layer"}));

        // A model's nodes come first, so that components and "nodes" below can reach them.
        bool modelBuilt = false;
        // Stays false when the model file cannot be used. "nodes" is then skipped at the end, as
        // its paths would have nothing to match.
        if (auto m = j.find("model"); m != j.end()) modelBuilt = BuildModel(*m, go, here.object);

        // Components, before the pose: a specialised transform replaces the plain one.
        if (auto it = j.find("components"); it != j.end()) ReadComponents(*it, go, here.object, layers);
        // Overrides of an instance's root, each field from the outermost layer that has it.
        std::set<std::pair<std::string, std::string>> done;
        for (const Layer& l : layers) {
            auto f = l.j->find("fields");
            if (f == l.j->end()) continue;
            if (!f->is_object())
                Fail({here.object, "", "fields"}, "expected an object {\"ComponentType\": {field: value}}");
            for (auto& [type, values] : f->items()) {
                Place p{here.object, type, ""};
                if (!values.is_object()) Fail(p, "expected an object of field values");
                // Tells a misspelt type name apart from a real type that the template's root
                // merely lacks.
                if (!TypeInfo::Find(type)) Fail(p, "no component type named " + Quoted(type));
                Component* target = nullptr;
                // Overrides go to the first component of exactly this type, the same one for which
                // ReadComponents left the overridden fields unread.
                for (auto& c : go->components())
                    if (c->type().name() == type) {
                        target = c.get();
                        break;
                    }
                if (!target) Fail(p, "the template has no component " + Quoted(type) + " on its root");
                for (auto& [key, value] : values.items()) {
                    // Layers come outermost first, so the first to name a field wins. If the scene
                    // and template A both set the same field, the scene's value is read and A's is
                    // skipped.
                    if (!done.insert({type, key}).second) continue;
                    // ReadField may defer a reference, and Defer copies this scope. A path in the
                    // scene's layer thus starts at the scene's roots, one in a template's layer at
                    // this object.
                    scope_ = scopeOf(&l);
                    ReadField(target->type(), target, p.object, key, value);
                    scope_ = own;
                }
            }
        }

        // Run on each description, even where an outer layer hides the values, so a misspelt key
        // in a template is still reported.
        auto checkTransform = [&](const json& d) {
            if (auto t = d.find("transform"); t != d.end()) {
                if (!t->is_object())
                    Fail({here.object, "", "transform"}, "expected {\"position\", \"rotation\", \"scale\"}");
                CheckKeys(*t, {"position", "rotation", "scale"}, {here.object, "", "transform"},
                          "a transform");
            }
        };
        // Pose.
        checkTransform(j);
        for (const Layer& l : layers) checkTransform(*l.j);

        // Each part is picked separately: an instance that gives only "position" keeps the
        // template's rotation and scale.
        for (const char* key : {"position", "rotation", "scale"}) {
            const json* value = nullptr;
            for (const Layer& l : layers) {
                if (auto t = l.j->find("transform"); t != l.j->end() && t->is_object() && t->contains(key)) {
                    value = &(*t)[key];
                    break;
                }
            }
            if (!value)
                if (auto t = j.find("transform"); t != j.end() && t->is_object() && t->contains(key))
                    value = &(*t)[key];
            if (!value) continue;
            Place p{here.object, "", std::string("transform.") + key};
            std::string why;
            Transform* tr = go->transform();
            if (std::string_view(key) == "rotation") {
                Quaternion q;
                if (!FieldCodec<Quaternion>::Read(*value, q, *this, why))
                    Fail(p, why + " (Euler angles in degrees)");
                tr->SetLocalRotation(q);
            } else {
                Vector3 v;
                if (!FieldCodec<Vector3>::Read(*value, v, *this, why)) Fail(p, why);
                // Only "position" and "scale" get here, so the first letter tells them apart.
                if (key[0] == 'p')
                    tr->SetLocalPosition(v);
                else
                    tr->SetLocalScale(v);
            }
        }
        // The outermost value decides: an instance with "active": true over a template with false
        // leaves the flag untouched.
        if (const json* v = Pick(j, layers, "active"); v) {
            if (!v->is_boolean()) Fail({here.object, "", "active"}, "expected true or false");
            // Not yet active in the hierarchy: this only sets the flag.
            if (!v->get<bool>()) go->SetActive(false);
        }

        // Children get no layers, because an instance's values reach only the root. They share
        // this object's scope, so their paths start where its own do.
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) Fail({here.object, "", "children"}, "expected an array of objects");
            for (size_t i = 0; i < it->size(); ++i)
                Build((*it)[i], go->transform(), nullptr, here.object, i, kDefaultName, {}, false);
        }
        if (auto n = j.find("nodes"); n != j.end() && modelBuilt) ReadNodes(*n, go, here.object);
        scope_ = outer;
        return go;
    }

    // Adds the listed components in file order, for an object or for a model node, which passes no
    // layers. Each component is attached to `go` before its fields are read.
    void ReadComponents(const json& list, GameObject* go, const std::string& object, const std::vector<Layer>& layers) {
        if (!list.is_array()) Fail({object, "", "components"}, "expected an array of components");
        std::set<std::string> seenTypes;
        bool ownTransform = false;
        for (size_t ci = 0; ci < list.size(); ++ci) {
            const json& cj = list[ci];
            // The index stands in for the type in messages until the type is known.
            Place p{object, "[" + std::to_string(ci) + "]", ""};
            if (!cj.is_object()) Fail(p, "expected an object {\"type\": ..., \"fields\": {...}}");
            auto t = cj.find("type");
            if (t == cj.end() || !t->is_string()) Fail(p, "expected \"type\": the name of a component type");
            p.component = t->get<std::string>();
            CheckKeys(cj, {"type", "enabled", "fields"}, p, "a component");
            const TypeInfo* info = TypeInfo::Find(p.component);
            if (!info) Fail(p, "no component type named " + Quoted(p.component));
            // Only the plain Transform is refused. A type derived from it is accepted below, once
            // per object.
            if (info == &TypeInfo::Of<Transform>())
                Fail(p, "every object has a Transform; its values go under \"transform\"");
            std::unique_ptr<Component> made = info->Create();
            if (!made) Fail(p, "this component type cannot be created from data");
            if (dynamic_cast<Transform*>(made.get())) {
                if (ownTransform) Fail(p, "an object has only one transform");
                ownTransform = true;
            }
            Component* c = go->AddComponent(*info, std::move(made));
            if (auto e = cj.find("enabled"); e != cj.end()) {
                place_ = {p.object, p.component, "enabled"};
                if (!e->is_boolean()) Fail(place_, "expected true or false");
                // "enabled": true is accepted on a component that is no Behaviour and changes
                // nothing; false is refused there.
                if (auto* b = dynamic_cast<Behaviour*>(c))
                    b->SetEnabled(e->get<bool>());
                else if (!e->get<bool>())
                    Fail(place_, "only Behaviours can be disabled");
            }
            // Fields that an instance overrides are read from the override only, so no
            // fix-up of the template's value is left pointing into a replaced value.
            bool first = seenTypes.insert(p.component).second;
            if (auto f = cj.find("fields"); f != cj.end()) {
                if (!f->is_object()) Fail({p.object, p.component, "fields"}, "expected an object of field values");
                for (auto& [key, value] : f->items()) {
                    // Only the first component of a type can be overridden, so a second one of the
                    // same type reads its own values in full.
                    if (first && Overridden(layers, p.component, key)) continue;
                    ReadField(*info, c, p.object, key, value);
                }
            }
        }
    }

    // The model's nodes as children of `go`. A model file that cannot be used is reported
    // once (by Model's cache) and leaves `go` empty: the rest of the file still loads.
    bool BuildModel(const json& m, GameObject* go, const std::string& object) {
        Place p{object, "", "model"};
        if (!m.is_string()) Fail(p, "expected the path of a model file under content/");
        std::string error;
        // Asked before Load, so that it tells about earlier reads and not about this one.
        bool seen = Model::WasRead(m.get<std::string>());
        std::shared_ptr<const Model> model = Model::Load(m.get<std::string>(), error);
        if (!model) {
            if (!seen) Debug::LogError(Where(p) + ": " + error);
            return false;
        }
        // Hands on the object's layer, which is why Build reads "layer" before the model.
        model->Build(go->transform(), go->layer());
        return true;
    }

    // "nodes": {"BODY/DOOR_FrontLeft": {"layer": ..., "active": ..., "components": [...],
    //           "fields": {"MeshRenderer": {...}}}} on the objects a model made.
    void ReadNodes(const json& nodes, GameObject* go, const std::string& object) {
        // Called while scope_ is still that of the object placing the model, so references written
        // here start where that object's own do. Unlike an unusable model, a path that matches no
        // node stops the load.
        if (!nodes.is_object()) Fail({object, "", "nodes"}, "expected an object of node paths");
        for (auto& [path, desc] : nodes.items()) {
            const std::string at = object + "/" + path;
            // An empty path names no node and is refused without comparing it with the children's
            // names.
            GameObject* node = path.empty() ? nullptr : Walk(go->childObjects(), path);
            if (!node) Fail({object, "", "nodes"}, "the model has no node at path " + Quoted(path));
            if (!desc.is_object()) Fail({at, "", ""}, "expected an object {\"components\": [...], ...}");
            CheckKeys(desc, {"layer", "active", "components", "fields"}, {at, "", ""}, "a model node");
            if (auto l = desc.find("layer"); l != desc.end()) node->SetLayer(ReadLayer(*l, {at, "", "layer"}));
            // Before "fields", so that a "fields" block can also reach a component added to the
            // node here.
            if (auto c = desc.find("components"); c != desc.end()) ReadComponents(*c, node, at, {});
            if (auto f = desc.find("fields"); f != desc.end()) {
                if (!f->is_object())
                    Fail({at, "", "fields"}, "expected an object {\"ComponentType\": {field: value}}");
                for (auto& [type, values] : f->items()) {
                    Place p{at, type, ""};
                    if (!values.is_object()) Fail(p, "expected an object of field values");
                    Component* target = nullptr;
                    for (auto& c : node->components())
                        if (c->type().name() == type) {
                            target = c.get();
                            break;
                        }
                    if (!target) Fail(p, "the node has no component " + Quoted(type));
                    for (auto& [key, value] : values.items()) ReadField(target->type(), target, at, key, value);
                }
            }
            if (auto a = desc.find("active"); a != desc.end()) {
                if (!a->is_boolean()) Fail({at, "", "active"}, "expected true or false");
                if (!a->get<bool>()) node->SetActive(false);
            }
        }
    }

    int ReadLayer(const json& v, const Place& p) const {
        int layer = -1;
        if (v.is_string()) {
            layer = Layers::NameToLayer(v.get<std::string>());
            if (layer < 0) Fail(p, "no layer named " + Quoted(v.get<std::string>()));
        } else if (v.is_number_integer()) {
            // An unsigned value is compared in 64 bits, because 4294967296 would turn into 0 as an
            // int and pass for a valid layer.
            layer = v.get<int>();
            if (v.is_number_unsigned() ? v.get<std::uint64_t>() >= Layers::kCount
                                       : (layer < 0 || layer >= Layers::kCount))
                Fail(p, "a layer number is 0.." + std::to_string(Layers::kCount - 1));
        } else {
            Fail(p, "expected a layer name or number");
        }
        return layer;
    }

    // Looks for the field in the same layers that Build's override loop reads. Layers with
    // malformed "fields" are passed over here, since that loop reports them afterwards.
    static bool Overridden(const std::vector<Layer>& layers, const std::string& type,
                           const std::string& key) {
        for (const Layer& l : layers) {
            auto f = l.j->find("fields");
            if (f == l.j->end() || !f->is_object()) continue;
            auto t = f->find(type);
            if (t != f->end() && t->is_object() && t->contains(key)) return true;
        }
        return false;
    }

    void ReadField(const TypeInfo& info, Component* c, const std::string& object, const std::string& key,
                   const json& value) {
        // Set before the read because a codec may call Defer during it, which copies place_ for
        // the message of a later failure.
        place_ = {object, info.name(), key};
        const FieldInfo* field = info.FindField(key);
        if (!field) Fail(place_, "no such field");
        std::string why;
        if (!field->read(static_cast<void*>(c), value, *this, why)) Fail(place_, why);
    }

    std::string file_;
    Scope scope_;
    Place place_;
    std::vector<Fixup> fixups_;
    // Template descriptions built from so far. The recursion and the layers hold plain references
    // into them, so they are kept until the Reader goes.
    std::vector<std::shared_ptr<const json>> keepAlive_;
    // Null while a scene is read, so none of its objects is taken for a template's root.
    Templates::Entry* building_ = nullptr;
    // Objects created by this Reader over all levels, including those inside template instances.
    size_t objectCount_ = 0;
};

void DestroyAll(const std::vector<GameObject*>& objects) {
    // Last first: each is then the last of its scene's roots and goes without moving the others.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) Object::DestroyImmediate(*it);
}

// Runs during static initialisation, so the loader is in place without an explicit call. The
// constant only gives the call an expression to run in.
const bool g_installed = (SceneFile::Install(), true);
// Every runtime knows the project's layer names from its start, before any scene is read.
const bool g_layerHook = (Runtime::AddStartHook([] { SceneFile::ApplyLayerTable(); }), true);

}  // namespace

void SceneFile::Install() {
    SceneManager::SetLoader(&SceneFile::LoadScene, &SceneFile::SceneExists);
}

// A name that Content refuses simply reads as a scene that does not exist; nothing is logged.
bool SceneFile::SceneExists(std::string_view name) {
    return !name.empty() && Content::Exists(ScenePath(name));
}

// On a failure after the file was read, all root objects of `scene` are destroyed, not just those
// made here, so it must be passed a scene that holds nothing worth keeping.
bool SceneFile::LoadScene(std::string_view name, Scene& scene, std::string* error) {
    ApplyLayerTable();
    const std::string relative = ScenePath(name);
    const std::string file = Content::DisplayName(relative);
    std::string why;
    std::string text;
    if (name.empty() || !Content::ReadText(relative, text, why)) {
        if (error) *error = file + ": " + (name.empty() ? "a scene needs a name" : why);
        return false;
    }
    // Refusal does not derive from std::exception and needs its own handler. Its text already
    // names the file, while other exceptions get the file name put in front.
    try {
        json j = Parse(text, file);
        Reader reader(file);
        reader.ReadScene(j, scene);
        return true;
    } catch (const Refusal& r) {
        if (error) *error = r.message;
    } catch (const std::exception& e) {
        if (error) *error = file + ": " + e.what();
    }
    // Nothing was activated, so no hook ran: the objects simply go.
    DestroyAll(scene.GetRootGameObjects());
    return false;
}

// Fills `entry` with the description, which later instances are built from, and with the root
// object, which references point to. On failure both are cleared again.
bool SceneFile::ReadTemplate(std::string_view name, Templates::Entry& entry, std::string& error) {
    ApplyLayerTable();
    const std::string relative = TemplatePath(name);
    const std::string file = Content::DisplayName(relative);
    std::string text, why;
    if (!Content::ReadText(relative, text, why)) {
        error = file + ": " + why;
        return false;
    }
    try {
        auto description = std::make_shared<json>(Parse(text, file));
        entry.description = description;
        Reader reader(file);
        reader.ReadTemplate(*description, Runtime::Current().templateHolder()->transform(), entry,
                            std::string(name));
        return true;
    } catch (const Refusal& r) {
        error = r.message;
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    // Destroying the root is enough, because the template's other objects were built below it. It
    // is null when the failure came before the first object.
    if (GameObject* root = entry.root.get()) Object::DestroyImmediate(root);
    entry.root = nullptr;
    entry.description.reset();
    return false;
}

void SceneFile::ApplyLayerTable() {
    if (layersApplied_) return;
    // Set before the file is touched, so a missing or faulty table is dealt with once and not at
    // each scene or template load.
    layersApplied_ = true;
    const char* relative = "layers.json";
    if (!Content::Exists(relative)) return;
    const std::string file = Content::DisplayName(relative);
    std::string text, why;
    if (!Content::ReadText(relative, text, why)) {
        Debug::LogError(file + ": " + why);
        return;
    }
    try {
        json j = Parse(text, file);
        // Names are collected first and set only after the whole file was accepted, so a bad entry
        // leaves the layer table as it was.
        std::vector<std::pair<int, std::string>> names;
        auto add = [&](int layer, const json& v, const std::string& key) {
            // Comes before the null check, so an array longer than kCount is refused even when its
            // extra entries are null.
            if (layer < 0 || layer >= Layers::kCount)
                throw Refusal{file + ": layer " + Quoted(key) + ": a layer number is 0.." +
                              std::to_string(Layers::kCount - 1)};
            if (v.is_null()) return;
            if (!v.is_string()) throw Refusal{file + ": layer " + Quoted(key) + ": expected a name"};
            names.emplace_back(layer, v.get<std::string>());
        };
        if (j.is_array()) {
            for (size_t i = 0; i < j.size(); ++i) add(static_cast<int>(i), j[i], std::to_string(i));
        } else if (j.is_object()) {
            for (auto& [key, v] : j.items()) {
                size_t used = 0;
                int layer = -1;
                try {
                    layer = std::stoi(key, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                // std::stoi stops at the first character that is no digit: "8x" uses 1 of 2
                // characters and is refused, as is "abc", which throws. An empty key passes this
                // test with 0 of 0, but its layer is still -1 and `add` refuses it.
                if (used != key.size())
                    throw Refusal{file + ": layer " + Quoted(key) + ": keys are layer numbers"};
                add(layer, v, key);
            }
        } else {
            throw Refusal{file + ": expected {\"8\": \"Name\", ...} or an array of names"};
        }
        // An empty name, like null, leaves the layer with the name it had.
        for (auto& [layer, n] : names)
            if (!n.empty()) Layers::SetName(layer, n);
    } catch (const Refusal& r) {
        Debug::LogError(r.message);
    }
}

}  // namespace engine
