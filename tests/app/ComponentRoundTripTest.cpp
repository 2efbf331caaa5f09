// Every registered component type of the program (engine, SDK and game), each declared field set
// to a value other than its default, must keep that value through Instantiate and through a
// scene file written from the loaded objects and read again. A field that a declaration forgot,
// a codec that cannot read what it writes or a copy that drops a value fails here by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using nlohmann::json;

namespace {

// The probe scene's plain object: what a reference to an object or transform points at.
constexpr const char* kPlain = "Plain";
std::string HolderName(const std::string& type) { return "Holder " + type; }

// Asset values a null field may take (meshes, materials, textures, sprites, controllers, ...),
// tried in turn when an object path does not fit.
const std::vector<json>& AssetSamples() {
    static const std::vector<json> samples = {
        json{{"primitive", "box"}},
        json{{"shader", "Unlit"}},
        json("Unlit"),
        json{{"renderTexture", "roundtrip"}},
        json("textures/ui/circle.png"),
        json("anim/ui_sample.json"),
        json{{"vertices", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {"indices", {0, 1, 2}}},
    };
    return samples;
}

// Values other than `def`, of the same shape, most likely first.
std::vector<json> Variations(const json& def) {
    std::vector<json> out;
    if (def.is_boolean()) {
        out.push_back(!def.get<bool>());
    } else if (def.is_number_unsigned()) {
        out.push_back(def.get<std::uint64_t>() + 1);
    } else if (def.is_number_integer()) {
        out.push_back(def.get<std::int64_t>() + 1);
        out.push_back(def.get<std::int64_t>() - 1);
    } else if (def.is_number()) {
        out.push_back(def.get<double>() + 1.5);
        out.push_back(def.get<double>() - 0.25);
    } else if (def.is_string()) {
        out.push_back(def.get<std::string>() + "x");
        for (auto& a : AssetSamples())
            if (a.is_string()) out.push_back(a);
    } else if (def.is_array() && !def.empty()) {
        json all = json::array();
        for (auto& e : def) all.push_back(Variations(e).empty() ? e : Variations(e).front());
        out.push_back(all);
        json longer = def;
        longer.push_back(def.back());
        out.push_back(longer);
    } else if (def.is_array()) {
        for (json e : {json(kPlain), json(1), json(0.5), json("x"), json(true), json{0.5, 0.5, 0.5}, json::object()})
            out.push_back(json::array({e}));
        for (auto& a : AssetSamples()) out.push_back(json::array({a}));
    } else if (def.is_object()) {
        json all = def;
        for (auto& [k, v] : def.items())
            if (auto vs = Variations(v); !vs.empty()) all[k] = vs.front();
        out.push_back(all);
        for (auto& [k, v] : def.items())
            for (auto& vv : Variations(v)) {
                json one = def;
                one[k] = vv;
                out.push_back(one);
            }
    } else if (def.is_null()) {
        out.push_back(kPlain);
        for (auto& a : AssetSamples()) out.push_back(a);
    }
    return out;
}

bool Near(const json& a, const json& b) {
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(x));
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        for (auto& [k, v] : a.items())
            if (!b.contains(k) || !Near(v, b[k])) return false;
        return true;
    }
    return a == b;
}

// `j` with every text equal to `from` replaced by `to`.
json RenamedCopy(json j, const std::string& from, const std::string& to) {
    if (j.is_string() && j.get<std::string>() == from) return to;
    if (j.is_array() || j.is_object())
        for (auto& e : j) e = RenamedCopy(e, from, to);
    return j;
}

json FieldsOf(const TypeInfo& t, const Component& c) { return detail::WriteFields(t.fields(), &c); }

json ObjectJson(const std::string& name, const std::string& type, const json& fields) {
    json o = {{"name", name}};
    if (!type.empty()) o["components"] = json::array({json{{"type", type}, {"fields", fields}}});
    return o;
}

class ComponentRoundTripTest : public ::testing::Test {
protected:
    ComponentRoundTripTest() {
        // Asset samples are files of the shipped content.
        const std::filesystem::path shipped = std::filesystem::path(CRASHCAR_SOURCE_DIR) / "content";
        for (const char* entry : {"textures", "anim", "layers.json"})
            std::filesystem::create_symlink(shipped / entry, content.dir() / entry);
    }

    // Loads a scene of the plain object, the holders and `objects`; the error when refused.
    std::optional<std::string> Load(const std::string& scene, const std::set<std::string>& holders,
                                    const json& objects) {
        json file = {{"objects", json::array({ObjectJson(kPlain, "", {})})}};
        for (auto& h : holders) file["objects"].push_back(ObjectJson(HolderName(h), h, json::object()));
        for (auto& o : objects) file["objects"].push_back(o);
        content.Scene(scene, file.dump());
        std::string error;
        if (!SceneManager::LoadSceneNow(scene, LoadSceneMode::Single, &error)) return error;
        return std::nullopt;
    }

    // The root object of that name (components may make children of the same name, such as an
    // overlay's own event system).
    static Component* Probe(const std::string& object, const std::string& type) {
        GameObject* o = GameObject::Find("/" + object);
        if (!o) return nullptr;
        for (auto& c : o->components())
            if (c->type().name() == type) return c.get();
        return nullptr;
    }

    // The type itself when it can be made, else the first registered type that can and derives
    // from it (a reference to a Collider is satisfied by a BoxCollider); "" when there is none.
    static std::string Creatable(const std::string& name) {
        const TypeInfo* wanted = TypeInfo::Find(name);
        if (!wanted) return "";
        if (wanted->creatable()) return name;
        for (const TypeInfo* t : TypeInfo::All()) {
            if (!t->creatable()) continue;
            for (const TypeInfo* b = t->base(); b; b = b->base())
                if (b == wanted) return t->name();
        }
        return "";
    }

    // A value of `field` that reads and writes back as something other than the default.
    std::optional<json> NonDefault(const TypeInfo& type, const FieldInfo& field, const json& def,
                                   std::set<std::string>& holders) {
        for (json value : Variations(def)) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                auto error = Load("probe", holders, json::array({ObjectJson(
                                                         "Probe", type.name(), json{{field.name, value}})}));
                if (error) {
                    // A reference to a component: point it at an object holding one.
                    const std::string marker = "has no component '";
                    auto at = error->find(marker);
                    const std::string plain = json(kPlain).dump();
                    std::string text = value.dump();
                    if (attempt == 0 && at != std::string::npos && text.find(plain) != std::string::npos) {
                        std::string wanted = error->substr(at + marker.size());
                        wanted = wanted.substr(0, wanted.find('\''));
                        wanted = Creatable(wanted);
                        if (!wanted.empty()) {
                            holders.insert(wanted);
                            text.replace(text.find(plain), plain.size(), json(HolderName(wanted)).dump());
                            value = json::parse(text);
                            continue;
                        }
                    }
                    break;
                }
                Component* c = Probe("Probe", type.name());
                if (!c) break;
                json written = FieldsOf(type, *c)[field.name];
                if (!Near(written, def)) return value;
                break;
            }
        }
        return std::nullopt;
    }

    enginetest::TestContent content;
    enginetest::ErrorLog log;
    Runtime rt;
};

TEST_F(ComponentRoundTripTest, EveryFieldOfEveryTypeSurvivesInstantiateAndASceneFile) {
    std::vector<const TypeInfo*> types;
    for (const TypeInfo* t : TypeInfo::All())
        if (t->creatable() && t != &TypeInfo::Of<Transform>()) types.push_back(t);
    ASSERT_GT(types.size(), 40u) << "the program's component types are not all registered";

    // Pick a non-default value for every field.
    std::set<std::string> holders;
    json objects = json::array();
    std::map<std::string, json> defaults;
    for (const TypeInfo* t : types) {
        std::unique_ptr<Component> fresh = t->Create();
        const json def = FieldsOf(*t, *fresh);
        defaults[t->name()] = def;
        json fields = json::object();
        for (const FieldInfo& f : t->fields()) {
            auto value = NonDefault(*t, f, def[f.name], holders);
            EXPECT_TRUE(value) << t->name() << "." << f.name << " (default " << def[f.name].dump()
                               << "): no value other than the default reads back; add a sample for its type";
            if (value) fields[f.name] = *value;
        }
        objects.push_back(ObjectJson(t->name(), t->name(), fields));
    }

    // One scene with every type, every field set.
    auto error = Load("all", holders, objects);
    ASSERT_FALSE(error) << *error;
    std::map<std::string, json> loaded;
    for (const TypeInfo* t : types) {
        Component* c = Probe(t->name(), t->name());
        ASSERT_NE(c, nullptr) << t->name();
        loaded[t->name()] = FieldsOf(*t, *c);
        for (const FieldInfo& f : t->fields())
            EXPECT_FALSE(Near(loaded[t->name()][f.name], defaults[t->name()][f.name]))
                << t->name() << "." << f.name << " lost its value when several fields were set together";
    }

    // Instantiate copies every field.
    for (const TypeInfo* t : types) {
        GameObject* copy = Object::Instantiate(GameObject::Find("/" + t->name()));
        ASSERT_NE(copy, nullptr) << t->name();
        Component* c = nullptr;
        for (auto& k : copy->components())
            if (k->type().name() == t->name()) c = k.get();
        ASSERT_NE(c, nullptr) << t->name();
        // References into the copied object name the copy, as they should.
        json copied = RenamedCopy(FieldsOf(*t, *c), t->name() + "(Clone)", t->name());
        for (const FieldInfo& f : t->fields())
            EXPECT_TRUE(Near(copied[f.name], loaded[t->name()][f.name]))
                << t->name() << "." << f.name << ": instantiated " << copied[f.name].dump() << ", original "
                << loaded[t->name()][f.name].dump();
    }

    // Written to a scene file and read again.
    json written = json::array();
    for (const TypeInfo* t : types) written.push_back(ObjectJson(t->name(), t->name(), loaded[t->name()]));
    error = Load("rewritten", holders, written);
    ASSERT_FALSE(error) << *error;
    for (const TypeInfo* t : types) {
        Component* c = Probe(t->name(), t->name());
        ASSERT_NE(c, nullptr) << t->name();
        json reread = FieldsOf(*t, *c);
        for (const FieldInfo& f : t->fields())
            EXPECT_TRUE(Near(reread[f.name], loaded[t->name()][f.name]))
                << t->name() << "." << f.name << ": read back " << reread[f.name].dump() << ", written "
                << loaded[t->name()][f.name].dump();
    }
}

}  // namespace
