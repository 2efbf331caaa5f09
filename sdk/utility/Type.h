#pragma once
// Classes known by their full name ("Lumenor.FilteredLogger.Output.ConsoleOutput"), so that
// configuration can name the class to create (log outputs, consent views, waterfall sources)
// and so that the logger can discover its configuration loaders. A class joins at program
// start with a registration object in its .cpp:
//
//   static const Lumenor::Utility::ClassRegistration<ConsoleOutput, ILoggerOutput> registration{
//       "Lumenor.FilteredLogger.Output.ConsoleOutput", {Lumenor::FormerlyKnownAsAttribute{"Old.Name"}}};
//
// The bases listed are those the class can be found and created as (interfaces included).
// Interfaces and abstract classes register too when they are looked up by name or used as the
// base of a discovery; they are never created. The registry is filled during static
// initialisation; later lookups take a shared lock only to find the entry, and entries never
// move or go away.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumenor {

// Declares a full class name the class had before a rename.
struct FormerlyKnownAsAttribute {
    std::string PreviousName;
};

namespace Utility {

class Type {
public:
    // "Lumenor.FilteredLogger.Output.ConsoleOutput"
    const std::string& FullName() const { return fullName_; }
    // "ConsoleOutput"
    std::string_view Name() const;
    // "Lumenor.FilteredLogger.Output"; empty for a class without namespace.
    std::string_view Namespace() const;
    // The module the class belongs to ("crashcar" unless registered otherwise).
    const std::string& Module() const { return module_; }
    const std::vector<std::string>& FormerNames() const { return formerNames_; }
    bool IsAbstract() const { return isAbstract_; }
    bool IsInterface() const { return isInterface_; }
    std::type_index CppType() const { return cppType_; }

    // Whether an instance of this class can be used as `other` (same class or one of its
    // registered bases).
    bool IsAssignableTo(const Type& other) const;
    bool CanCreate() const { return static_cast<bool>(create_); }

    // A new instance through the parameterless constructor, seen as T; null when the class is
    // abstract, has no parameterless constructor or is not a T.
    template <class T>
    std::shared_ptr<T> CreateInstance() const {
        if (!create_) return nullptr;
        void* (*cast)(void*) = FindCast(std::type_index(typeid(T)));
        if (!cast) return nullptr;
        std::shared_ptr<void> object = create_();
        T* as = static_cast<T*>(cast(object.get()));
        return std::shared_ptr<T>(std::move(object), as);
    }

    // The registered class of T (registering it under its C++ name if nothing else did).
    template <class T>
    static const Type& Of();
    // The registered class of a live object's dynamic type, or null.
    static const Type* OfObject(const std::type_info& dynamicType);
    // Exact current full name, or null.
    static const Type* Find(std::string_view fullName);
    // Every class declared by name, in registration order.
    static std::vector<const Type*> All();

    // Registration (used by ClassRegistration).
    struct Cast {
        std::type_index base;
        void* (*cast)(void*);
    };
    static Type& Register(std::type_index cppType, std::string fullName, std::string module, bool isAbstract,
                          bool isInterface, std::vector<Cast> bases,
                          std::function<std::shared_ptr<void>()> create,
                          std::vector<FormerlyKnownAsAttribute> formerNames);

private:
    explicit Type(std::type_index t) : cppType_(t) {}
    void* (*FindCast(std::type_index target) const)(void*);
    static const Type& Slot(std::type_index t, bool isAbstract, void* (*self)(void*));

    std::type_index cppType_;
    std::string fullName_;
    std::string module_ = "crashcar";
    std::vector<std::string> formerNames_;
    bool isAbstract_ = false;
    bool isInterface_ = false;
    bool registered_ = false;
    std::vector<Cast> casts_;  // the class itself first, then its bases
    std::function<std::shared_ptr<void>()> create_;
};

namespace detail {
// The C++ name of a mangled type name with '.' for '::'.
std::string DottedCppName(const char* mangled);

template <class T, class B>
void* UpCast(void* p) {
    return static_cast<B*>(static_cast<T*>(p));
}
}  // namespace detail

// Registers T under `fullName` with the bases it can be seen as.
template <class T, class... Bases>
struct ClassRegistration {
    explicit ClassRegistration(std::string fullName, std::vector<FormerlyKnownAsAttribute> formerNames = {},
                               std::string module = "crashcar") {
        static_assert((std::is_base_of_v<Bases, T> && ...), "listed bases must be bases of the class");
        std::vector<Type::Cast> casts{{std::type_index(typeid(T)), &detail::UpCast<T, T>},
                                      {std::type_index(typeid(Bases)), &detail::UpCast<T, Bases>}...};
        std::function<std::shared_ptr<void>()> create;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            create = [] { return std::shared_ptr<void>(std::make_shared<T>()); };
        Type::Register(std::type_index(typeid(T)), std::move(fullName), std::move(module),
                       std::is_abstract_v<T>, false, std::move(casts), std::move(create),
                       std::move(formerNames));
    }
};

// Registers an interface (an abstract class made of pure virtual operations).
template <class T>
struct InterfaceRegistration {
    explicit InterfaceRegistration(std::string fullName, std::string module = "crashcar") {
        Type::Register(std::type_index(typeid(T)), std::move(fullName), std::move(module), true, true,
                       {{std::type_index(typeid(T)), &detail::UpCast<T, T>}}, {}, {});
    }
};

template <class T>
const Type& Type::Of() {
    // Not declared by name: known under its C++ name until (or unless) it registers.
    static const Type& t = Slot(std::type_index(typeid(T)), std::is_abstract_v<T>, &detail::UpCast<T, T>);
    return t;
}

}  // namespace Utility
}  // namespace Lumenor
