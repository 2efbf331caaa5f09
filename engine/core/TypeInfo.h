#pragma once
// What the runtime knows about a component class: its name, how to make one, which frame hooks
// it overrides (so the frame loop only calls what exists), its declared fields (read by the
// scene loader, copied by Instantiate, written by the trace) and the methods that can be called
// by name (messages, animation events, answers of native code).
//
// Declare a component type once, in its .cpp, naming the class it derives from (its fields and
// methods are inherited through that declaration):
//   ENGINE_COMPONENT(CarController, engine::Behaviour) {
//       ENGINE_FIELD(maxMotorTorque);                               // same as the next line
//       type.Field("maxMotorTorque", &CarController::maxMotorTorque);  // when the names differ
//       type.Method("OnShowAnimationFinished", &CarController::OnShowAnimationFinished);
//   }
// Field value types are those with an engine::FieldCodec (engine/data/FieldCodec.h for the
// built-in ones; a field of a type without a visible codec does not compile).
//
// Declarations are checked, and a mistake stops the program at start-up with a message that
// names both sides: a type name declared twice (at registration), a field name declared twice
// by one type or again by a type below the one declaring it, and a declared base chain that
// misses a registered class the type derives from (when the first runtime starts).

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Object;
class Component;
class Behaviour;
class GameObject;
class Collider;
struct Collision;

// Argument of a message sent by name.
using MessageArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

// Original → copy, for the objects and components of a hierarchy being instantiated.
using CloneMap = std::unordered_map<const Object*, Object*>;

// Context of reading one scene or template file: references are resolved after every object
// of the file exists, and errors name the file, the object path and the field.
class LoadContext;

// How values of type V are read, written and copied; specialised in engine/data/FieldCodec.h
// and by the modules that own a value type.
template <class V, class Enable = void>
struct FieldCodec;

enum HookFlags : std::uint32_t {
    kHookFixedUpdate = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    // Any of OnCollisionEnter, OnCollisionStay, OnCollisionExit; any of the OnTrigger ones.
    kHookCollision = 1u << 3,
    kHookTrigger = 1u << 4,
};

// One declared field. The functions take the address of the owning component (or struct).
struct FieldInfo {
    std::string name;
    std::function<void(const void* src, void* dst, const CloneMap& map)> copy;
    // Returns false (with the reason in `error`) when the value does not fit the field.
    std::function<bool(void* dst, const nlohmann::json& value, LoadContext& ctx, std::string& error)> read;
    std::function<nlohmann::json(const void* src)> write;
};

struct MethodInfo {
    std::string name;
    // Calls the method; returns false when the argument does not fit its parameter.
    std::function<bool(Component& target, const MessageArg& arg)> invoke;
};

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    std::type_index cppType() const { return cppType_; }
    std::uint32_t hooks() const { return hooks_; }
    // Declared fields, inherited ones included.
    const std::vector<FieldInfo>& fields() const;
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    // Creates a detached component of this type; null when the type cannot be made from data.
    std::unique_ptr<Component> Create() const { return factory_ ? factory_() : nullptr; }
    bool creatable() const { return static_cast<bool>(factory_); }

    // All declared types by name (the names scene files use).
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
    // True when `c` is of this type or of a type derived from it.
    bool IsInstance(const Component& c) const { return isInstance_ && isInstance_(c); }
    // The declared base (null for the root of a chain).
    const TypeInfo* base() const { return bases_.empty() ? nullptr : bases_.front(); }

    // Problems with the declarations of every registered type: a field declared again below
    // the type that declares it, a base chain that misses a registered base class. Empty when
    // all is well. VerifyDeclarations stops the program with them (the first runtime does it).
    static std::vector<std::string> CheckDeclarations();
    static void VerifyDeclarations();

    // Registration API, used inside ENGINE_COMPONENT bodies.
    template <class T, class V>
    TypeInfo& Field(std::string name, V T::*member);
    template <class T>
    TypeInfo& Method(std::string name, void (T::*method)());
    template <class T, class A>
    TypeInfo& Method(std::string name, void (T::*method)(A));
    TypeInfo& AddField(FieldInfo f);
    TypeInfo& AddMethod(MethodInfo m);

    template <class T>
    static TypeInfo& Of();

private:
    TypeInfo(std::string name, std::type_index t) : name_(std::move(name)), cppType_(t) {}
    static void RegisterName(TypeInfo* info);
    std::string name_;
    std::type_index cppType_;
    std::uint32_t hooks_ = 0;
    std::function<std::unique_ptr<Component>()> factory_;
    std::function<bool(const Component&)> isInstance_;
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
    std::vector<const TypeInfo*> bases_;
    mutable std::unique_ptr<std::vector<FieldInfo>> merged_;
    template <class T, class Base>
    friend struct TypeRegistrar;
};

namespace detail {
std::string DemangledName(const std::type_info& t);
// Reports a broken component declaration and ends the program (they are found at start-up).
[[noreturn]] void DeclarationError(const std::string& message);

template <class V>
concept HasFieldCodec = requires { &FieldCodec<V>::Read; &FieldCodec<V>::Write; &FieldCodec<V>::Copy; };

// A field of `Owner` (a component or a declared struct) as read, written and copied by the
// codec of its value type.
template <class Owner, class V>
FieldInfo MakeField(std::string name, V Owner::*member) {
    static_assert(HasFieldCodec<V>,
                  "no FieldCodec for this field's type: include engine/data/FieldCodec.h, or the header "
                  "that declares the codec of the type");
    auto cast = [](void* p) -> Owner* {
        if constexpr (std::is_base_of_v<Component, Owner>)
            return static_cast<Owner*>(static_cast<Component*>(p));
        else
            return static_cast<Owner*>(p);
    };
    auto ccast = [](const void* p) -> const Owner* {
        if constexpr (std::is_base_of_v<Component, Owner>)
            return static_cast<const Owner*>(static_cast<const Component*>(p));
        else
            return static_cast<const Owner*>(p);
    };
    FieldInfo f;
    f.name = std::move(name);
    f.copy = [member, ccast, cast](const void* s, void* d, const CloneMap& map) {
        FieldCodec<V>::Copy(ccast(s)->*member, cast(d)->*member, map);
    };
    f.read = [member, cast](void* d, const nlohmann::json& j, LoadContext& ctx, std::string& error) {
        return FieldCodec<V>::Read(j, cast(d)->*member, ctx, error);
    };
    f.write = [member, ccast](const void* s) { return FieldCodec<V>::Write(ccast(s)->*member); };
    return f;
}

template <class T>
constexpr std::uint32_t HooksOf() {
    std::uint32_t h = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        // A hook counts as overridden when its member pointer names a class below Behaviour,
        // or when it cannot be looked at from here (non-public override): call it to be safe.
        if constexpr (requires { &T::FixedUpdate; }) {
            if (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) h |= kHookFixedUpdate;
        } else {
            h |= kHookFixedUpdate;
        }
        if constexpr (requires { &T::Update; }) {
            if (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) h |= kHookUpdate;
        } else {
            h |= kHookUpdate;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) h |= kHookLateUpdate;
        } else {
            h |= kHookLateUpdate;
        }
        using CollisionHook = void (Behaviour::*)(const Collision&);
        if constexpr (requires {
                          &T::OnCollisionEnter;
                          &T::OnCollisionStay;
                          &T::OnCollisionExit;
                      }) {
            if (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                !std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook> ||
                !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>)
                h |= kHookCollision;
        } else {
            h |= kHookCollision;
        }
        using TriggerHook = void (Behaviour::*)(Collider*);
        if constexpr (requires {
                          &T::OnTriggerEnter;
                          &T::OnTriggerStay;
                          &T::OnTriggerExit;
                      }) {
            if (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
                h |= kHookTrigger;
        } else {
            h |= kHookTrigger;
        }
    }
    return h;
}
}  // namespace detail

template <class T>
TypeInfo& TypeInfo::Of() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo(detail::DemangledName(typeid(T)), std::type_index(typeid(T)));
        t->hooks_ = detail::HooksOf<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            t->factory_ = [] { return std::unique_ptr<Component>(new T()); };
        }
        if constexpr (std::is_base_of_v<Component, T>) {
            t->isInstance_ = [](const Component& c) {
                const Component* p = &c;
                return dynamic_cast<const T*>(p) != nullptr;
            };
        }
        return t;
    }();
    return *info;
}

// Registers T, derived from Base, under its name at program start. Methods and fields of the
// base (declared in its own file, possibly later) are found through the base's TypeInfo.
template <class T, class Base>
struct TypeRegistrar {
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                  "ENGINE_COMPONENT(T, Base): Base must be a base class of T");
    TypeRegistrar(std::string_view name, void (*declare)(TypeInfo&)) {
        TypeInfo& t = TypeInfo::Of<T>();
        t.name_ = std::string(name);
        t.bases_.push_back(&TypeInfo::Of<Base>());
        if (declare) declare(t);
        TypeInfo::RegisterName(&t);
    }
};

template <class T, class V>
TypeInfo& TypeInfo::Field(std::string name, V T::*member) {
    return AddField(detail::MakeField<T, V>(std::move(name), member));
}

template <class T>
TypeInfo& TypeInfo::Method(std::string name, void (T::*method)()) {
    return AddMethod({std::move(name), [method](Component& c, const MessageArg&) {
                          (static_cast<T&>(c).*method)();
                          return true;
                      }});
}

template <class T, class A>
TypeInfo& TypeInfo::Method(std::string name, void (T::*method)(A)) {
    using Arg = std::remove_cvref_t<A>;
    return AddMethod({std::move(name), [method](Component& c, const MessageArg& arg) {
                          if (const Arg* v = std::get_if<Arg>(&arg)) {
                              (static_cast<T&>(c).*method)(*v);
                              return true;
                          }
                          if constexpr (std::is_same_v<Arg, float>) {
                              if (const int* i = std::get_if<int>(&arg)) {
                                  (static_cast<T&>(c).*method)(static_cast<float>(*i));
                                  return true;
                              }
                          }
                          if constexpr (std::is_default_constructible_v<Arg>) {
                              if (std::holds_alternative<std::monostate>(arg)) {
                                  (static_cast<T&>(c).*method)(Arg{});
                                  return true;
                              }
                          }
                          return false;
                      }});
}

}  // namespace engine

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

// Declares component type T, derived from BASE, under the name NAME (a string), with the body
// declaring its own fields and methods. Inside the body `type` is the type's TypeInfo and
// `Self` is T. The helper names are numbered by __COUNTER__, unique in a translation unit even
// when a unity build joins several files into one.
#define ENGINE_COMPONENT_NAMED(T, BASE, NAME) ENGINE_COMPONENT_NUMBERED(T, BASE, NAME, __COUNTER__)
#define ENGINE_COMPONENT_NUMBERED(T, BASE, NAME, N)                                               \
    namespace {                                                                                   \
    struct ENGINE_CONCAT(EngineDeclaration, N) {                                                  \
        using Self = T;                                                                           \
        static void Declare(::engine::TypeInfo& type);                                            \
    };                                                                                            \
    const ::engine::TypeRegistrar<T, BASE> ENGINE_CONCAT(engine_registrar_, N){                   \
        NAME, &ENGINE_CONCAT(EngineDeclaration, N)::Declare};                                     \
    }                                                                                             \
    void ENGINE_CONCAT(EngineDeclaration, N)::Declare([[maybe_unused]] ::engine::TypeInfo & type)

#define ENGINE_COMPONENT(T, BASE) ENGINE_COMPONENT_NAMED(T, BASE, #T)

// Inside an ENGINE_COMPONENT body: declares the member `member` under its own name.
#define ENGINE_FIELD(member) type.Field(#member, &Self::member)
