#pragma once
// How declared fields are read from scene files, written to the trace and copied by
// Instantiate. A value type V is a field type when FieldCodec<V> exists with
//   static bool Read(const nlohmann::json&, V&, LoadContext&, std::string& error);
//   static nlohmann::json Write(const V&);
//   static void Copy(const V& src, V& dst, const CloneMap&);
// Built in: bool, integers, float, double, std::string, enums (as integers), the math types
// (arrays of numbers), Ref<T> (a path to an object in the same file, or {"template": name}
// for a template), std::vector of any field type, and plain structs declared with
// ENGINE_STRUCT. Other modules add codecs for their asset types (meshes, materials...).

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/math/Math.h"

namespace engine {

// The state of reading one file; implemented by the scene loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object at `path` in the file being read. In a scene file a path starts at a root
    // object ("Road/Spawner 2"); in a template it is relative to the template's root object
    // ("Body/Wheel FL"), and "" or "." is that root. Null when there is none. Only meaningful
    // inside a deferred fix-up (objects named later in the file do not exist before).
    virtual GameObject* FindObject(const std::string& path) = 0;
    // The root object of the named template (loaded on first use). Null with `error` set.
    virtual GameObject* FindTemplate(const std::string& name, std::string& error) = 0;
    // Runs `fixup` once every object of the file exists (references are resolved then). The
    // loader remembers where the fix-up was registered, so its error names that place.
    virtual void Defer(std::function<bool(std::string& error)> fixup) = 0;
    // The absolute path of a file under the content directory, for codecs that load files
    // (textures, meshes); empty when `relative` leaves the content directory.
    virtual std::string ContentPath(const std::string& relative) const = 0;

    // Where inside the current field a codec is reading ("[2]: field 'mesh': "), kept while a
    // nested value is read so that deferred errors can name the element. Codecs of containers
    // open a Nested scope per element.
    class Nested {
    public:
        Nested(LoadContext& ctx, std::string label) : ctx_(ctx) { ctx_.nested_.push_back(std::move(label)); }
        ~Nested() { ctx_.nested_.pop_back(); }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        LoadContext& ctx_;
    };
    std::string NestedPath() const {
        std::string out;
        for (auto& n : nested_) out += n + ": ";
        return out;
    }

private:
    std::vector<std::string> nested_;
};

// Plain data: bool, numbers, text.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> || std::is_same_v<V, std::string>>> {
    static bool Read(const nlohmann::json& j, V& v, LoadContext&, std::string& error) {
        if constexpr (std::is_same_v<V, bool>) {
            if (!j.is_boolean()) return error = "expected true or false", false;
            v = j.get<bool>();
        } else if constexpr (std::is_same_v<V, std::string>) {
            if (!j.is_string()) return error = "expected a text", false;
            v = j.get<std::string>();
        } else if constexpr (std::is_integral_v<V>) {
            if (!j.is_number_integer()) return error = "expected a whole number", false;
            // Out-of-range values would wrap silently; refuse them instead.
            if (j.is_number_unsigned()) {
                auto u = j.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<V>::max()))
                    return error = "number out of range", false;
            } else {
                auto i = j.get<std::int64_t>();
                if constexpr (std::is_signed_v<V>) {
                    if (i < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
                        i > static_cast<std::int64_t>(std::numeric_limits<V>::max()))
                        return error = "number out of range", false;
                } else {
                    if (i < 0 || static_cast<std::uint64_t>(i) >
                                     static_cast<std::uint64_t>(std::numeric_limits<V>::max()))
                        return error = "number out of range", false;
                }
            }
            v = j.get<V>();
        } else {
            if (!j.is_number()) return error = "expected a number", false;
            double d = j.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max()))
                return error = "number out of range", false;
            v = static_cast<V>(d);
        }
        return true;
    }
    static nlohmann::json Write(const V& v) { return v; }
    static void Copy(const V& s, V& d, const CloneMap&) { d = s; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static bool Read(const nlohmann::json& j, V& v, LoadContext&, std::string& error) {
        if (!j.is_number_integer()) return error = "expected a whole number (enumeration value)", false;
        v = static_cast<V>(j.get<std::underlying_type_t<V>>());
        return true;
    }
    static nlohmann::json Write(const V& v) { return static_cast<std::underlying_type_t<V>>(v); }
    static void Copy(const V& s, V& d, const CloneMap&) { d = s; }
};

namespace detail {
template <size_t N>
bool ReadFloats(const nlohmann::json& j, std::array<float, N>& out, std::string& error) {
    if (!j.is_array() || j.size() != N)
        return error = "expected an array of " + std::to_string(N) + " numbers", false;
    for (size_t i = 0; i < N; ++i) {
        if (!j[i].is_number()) return error = "expected an array of " + std::to_string(N) + " numbers", false;
        out[i] = j[i].get<float>();
    }
    return true;
}
template <class V, size_t N>
struct FloatsCodec {
    static bool Read(const nlohmann::json& j, V& v, LoadContext&, std::string& error) {
        std::array<float, N> f{};
        if constexpr (std::is_same_v<V, Color>) {
            // Colours may omit alpha, or be written "#RRGGBB[AA]".
            if (j.is_string()) {
                if (!ColorUtility::TryParseHtmlString(j.get<std::string>(), v))
                    return error = "not a colour", false;
                return true;
            }
            if (j.is_array() && j.size() == 3) {
                std::array<float, 3> rgb{};
                if (!ReadFloats<3>(j, rgb, error)) return false;
                v = Color(rgb[0], rgb[1], rgb[2], 1.f);
                return true;
            }
        }
        if (!ReadFloats<N>(j, f, error)) return false;
        if constexpr (N == 2) v = V(f[0], f[1]);
        if constexpr (N == 3) v = V(f[0], f[1], f[2]);
        if constexpr (N == 4) v = V(f[0], f[1], f[2], f[3]);
        return true;
    }
    static void Copy(const V& s, V& d, const CloneMap&) { d = s; }
};
}  // namespace detail

template <>
struct FieldCodec<Vector2> : detail::FloatsCodec<Vector2, 2> {
    static nlohmann::json Write(const Vector2& v) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vector3> : detail::FloatsCodec<Vector3, 3> {
    static nlohmann::json Write(const Vector3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Vector4> : detail::FloatsCodec<Vector4, 4> {
    static nlohmann::json Write(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
};
template <>
struct FieldCodec<Color> : detail::FloatsCodec<Color, 4> {
    static nlohmann::json Write(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};
// Rectangles are [x, y, width, height].
template <>
struct FieldCodec<Rect> {
    static bool Read(const nlohmann::json& j, Rect& r, LoadContext&, std::string& error) {
        std::array<float, 4> v{};
        if (!detail::ReadFloats<4>(j, v, error)) return false;
        r = Rect(v[0], v[1], v[2], v[3]);
        return true;
    }
    static nlohmann::json Write(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
    static void Copy(const Rect& s, Rect& d, const CloneMap&) { d = s; }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
    static bool Read(const nlohmann::json& j, Quaternion& q, LoadContext&, std::string& error) {
        std::array<float, 3> e{};
        if (!detail::ReadFloats<3>(j, e, error)) return false;
        q = Quaternion::Euler(e[0], e[1], e[2]);
        return true;
    }
    static nlohmann::json Write(const Quaternion& q) {
        Vector3 e = q.eulerAngles();
        return {e.x, e.y, e.z};
    }
    static void Copy(const Quaternion& s, Quaternion& d, const CloneMap&) { d = s; }
};

// References: a path to an object of the same file, or {"template": name}; null for none.
// A component reference names the object that holds it (the first component of the type).
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(const nlohmann::json& j, Ref<T>& ref, LoadContext& ctx, std::string& error) {
        ref = nullptr;
        if (j.is_null()) return true;
        GameObject* target = nullptr;
        if (j.is_object() && j.size() == 1 && j.contains("template") && j["template"].is_string()) {
            target = ctx.FindTemplate(j["template"].get<std::string>(), error);
            if (!target) return false;
            // A template may refer to itself while it is being read: its components exist
            // only once the whole file is read.
            Ref<T>* slot = &ref;
            Ref<GameObject> held(target);
            ctx.Defer([slot, held](std::string& err) {
                if (!held) return err = "the referenced template is gone", false;
                return Resolve(held.get(), *slot, err);
            });
            return true;
        }
        if (!j.is_string())
            return error = "expected a path to an object, {\"template\": name} or null", false;
        std::string path = j.get<std::string>();
        Ref<T>* slot = &ref;
        ctx.Defer([slot, path, &ctx](std::string& err) {
            GameObject* o = ctx.FindObject(path);
            if (!o) return err = "no object at path '" + path + "'", false;
            return Resolve(o, *slot, err);
        });
        return true;
    }
    static bool Resolve(GameObject* o, Ref<T>& ref, std::string& error) {
        if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
            ref = o;
        } else if constexpr (std::is_same_v<T, Transform>) {
            ref = o->transform();
        } else {
            T* c = o->GetComponent<T>();
            if (!c) {
                error = "object '" + o->name() + "' has no component '" + TypeInfo::Of<T>().name() + "'";
                return false;
            }
            ref = c;
        }
        return true;
    }
    static nlohmann::json Write(const Ref<T>& ref) {
        T* t = ref.get();
        if (!t) return nullptr;
        return t->name();
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const CloneMap& map) {
        T* t = s.get();
        if (t) {
            auto it = map.find(static_cast<const Object*>(t));
            if (it != map.end()) {
                d = Ref<T>(static_cast<T*>(it->second));
                return;
            }
        }
        d = s;
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static bool Read(const nlohmann::json& j, std::vector<V>& v, LoadContext& ctx, std::string& error) {
        if (!j.is_array()) return error = "expected an array", false;
        // Elements may be referred to by deferred fix-ups: size the vector once, never move it.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Nested at(ctx, "[" + std::to_string(i) + "]");
            if (!FieldCodec<V>::Read(j[i], v[i], ctx, error)) {
                error = "[" + std::to_string(i) + "]: " + error;
                return false;
            }
        }
        return true;
    }
    static nlohmann::json Write(const std::vector<V>& v) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& e : v) out.push_back(FieldCodec<V>::Write(e));
        return out;
    }
    static void Copy(const std::vector<V>& s, std::vector<V>& d, const CloneMap& map) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<V>::Copy(s[i], d[i], map);
    }
};

namespace detail {
// Shared assets (meshes, materials, textures, sprites) are made from a description in a file;
// the description is remembered so that writing the field gives back what reads as the same
// asset. Assets made in code have none and are written by name.
void RememberAssetSource(const std::shared_ptr<const void>& asset, const nlohmann::json& description);
std::optional<nlohmann::json> AssetSource(const void* asset);
}  // namespace detail

// Plain structs with declared fields (ENGINE_STRUCT).
class StructInfo {
public:
    template <class S, class V>
    StructInfo& Field(std::string name, V S::*member);
    const std::vector<FieldInfo>& fields() const { return fields_; }
    template <class S>
    static StructInfo& Of() {
        static StructInfo info;
        return info;
    }

private:
    std::vector<FieldInfo> fields_;
};

template <class S>
struct IsDeclaredStruct : std::false_type {};

namespace detail {
bool ReadFields(const std::vector<FieldInfo>& fields, void* target, const nlohmann::json& j, LoadContext& ctx,
                std::string& error);
nlohmann::json WriteFields(const std::vector<FieldInfo>& fields, const void* source);
inline void CopyFields(const std::vector<FieldInfo>& fields, const void* s, void* d, const CloneMap& map) {
    for (auto& f : fields) f.copy(s, d, map);
}

}  // namespace detail

template <class S>
struct FieldCodec<S, std::enable_if_t<IsDeclaredStruct<S>::value>> {
    static bool Read(const nlohmann::json& j, S& v, LoadContext& ctx, std::string& error) {
        if (!j.is_object()) return error = "expected an object", false;
        return detail::ReadFields(StructInfo::Of<S>().fields(), &v, j, ctx, error);
    }
    static nlohmann::json Write(const S& v) { return detail::WriteFields(StructInfo::Of<S>().fields(), &v); }
    static void Copy(const S& s, S& d, const CloneMap& map) {
        detail::CopyFields(StructInfo::Of<S>().fields(), &s, &d, map);
    }
};

template <class S, class V>
StructInfo& StructInfo::Field(std::string name, V S::*member) {
    fields_.push_back(detail::MakeField<S, V>(std::move(name), member));
    return *this;
}

}  // namespace engine

// Declares the fields of a plain struct used as a field type (or inside lists):
//   ENGINE_STRUCT_DECLARE(CarData::ObjectPart);                // in a header, at global scope
//   ENGINE_STRUCT(CarData::ObjectPart) { s.Field("mesh", &CarData::ObjectPart::mesh); }  // in a .cpp
#define ENGINE_STRUCT_DECLARE(S) \
    template <>                  \
    struct engine::IsDeclaredStruct<S> : std::true_type {}

#define ENGINE_STRUCT(S) ENGINE_STRUCT_NUMBERED(S, __COUNTER__)
#define ENGINE_STRUCT_NUMBERED(S, N)                                                 \
    static void ENGINE_CONCAT(engine_declare_struct_, N)(::engine::StructInfo & s);  \
    static const bool ENGINE_CONCAT(engine_struct_registrar_, N) = [] {              \
        ENGINE_CONCAT(engine_declare_struct_, N)(::engine::StructInfo::Of<S>());     \
        return true;                                                                 \
    }();                                                                             \
    static void ENGINE_CONCAT(engine_declare_struct_, N)([[maybe_unused]] ::engine::StructInfo & s)
