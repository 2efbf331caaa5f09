/*
 * Keeps the process-wide registry that finds a class by its C++ type or its full name. Register
 * stores what a class declares about itself, while Slot makes a provisional entry for a type that
 * is used without a declaration. Both work on the same object per type, so a reference obtained
 * early stays valid when the declaration follows. Changes to the registry take its mutex
 * exclusively, lookups share it.
 */
#include "sdk/utility/Type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace Lumenor::Utility {
namespace {

struct Registry {
    std::shared_mutex mutex;
    // Entries are held by pointer so that their addresses survive a rehash.
    std::unordered_map<std::type_index, std::unique_ptr<Type>> byCpp;
    // The transparent comparison lets Find search with a string_view without building a string.
    // Provisional entries from Slot appear neither here nor in `declared`.
    std::map<std::string, const Type*, std::less<>> byName;
    std::vector<const Type*> declared;
};

Registry& registry() {
    // Never deleted, so it also outlasts the destructors of static objects.
    static Registry* r = new Registry();  // used from static initialisers of other files
    return *r;
}

}  // namespace

namespace detail {
std::string DottedCppName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name if demangling fails. The demangled buffer comes from malloc,
    // hence the free below, which accepts null.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "Lumenor::Utility::Type" becomes "Lumenor.Utility.Type"; a single colon is kept.
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}
}  // namespace detail

std::string_view Type::Name() const {
    std::string_view n = fullName_;
    auto dot = n.rfind('.');
    return dot == std::string_view::npos ? n : n.substr(dot + 1);
}

std::string_view Type::Namespace() const {
    std::string_view n = fullName_;
    auto dot = n.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : n.substr(0, dot);
}

// Compares against the listed casts only, so a base of a base counts only if it was registered
// too.
bool Type::IsAssignableTo(const Type& other) const {
    for (const Cast& c : casts_)
        if (c.base == other.cppType_) return true;
    return false;
}

void* (*Type::FindCast(std::type_index target) const)(void*) {
    for (const Cast& c : casts_)
        if (c.base == target) return c.cast;
    return nullptr;
}

const Type& Type::Slot(std::type_index t, bool isAbstract, void* (*self)(void*)) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    auto& slot = r.byCpp[t];
    if (!slot) {
        slot.reset(new Type(t));
        slot->fullName_ = detail::DottedCppName(t.name());
    }
    // A declared class keeps what Register stored; a provisional one can be cast only to itself.
    if (!slot->registered_) {
        slot->isAbstract_ = isAbstract;
        if (slot->casts_.empty()) slot->casts_.push_back({t, self});
    }
    return *slot;
}

Type& Type::Register(std::type_index cppType, std::string fullName, std::string module, bool isAbstract,
                     bool isInterface, std::vector<Cast> bases, std::function<std::shared_ptr<void>()> create,
                     std::vector<FormerlyKnownAsAttribute> formerNames) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    auto& slot = r.byCpp[cppType];
    if (!slot) slot.reset(new Type(cppType));
    Type& t = *slot;
    t.fullName_ = std::move(fullName);
    t.module_ = std::move(module);
    t.isAbstract_ = isAbstract;
    t.isInterface_ = isInterface;
    t.casts_ = std::move(bases);
    t.create_ = std::move(create);
    // Former names are appended, while the other fields are replaced by a repeated registration.
    for (auto& f : formerNames) t.formerNames_.push_back(std::move(f.PreviousName));
    // Checked before the flag is set, so a class registered twice is listed once.
    if (!t.registered_) r.declared.push_back(&t);
    t.registered_ = true;
    // If two classes share a full name, the later registration is the one Find returns.
    r.byName[t.fullName_] = &t;
    return t;
}

// Matches the exact dynamic type, provisional entries included; an unknown derived class gives
// null even if its base is registered.
const Type* Type::OfObject(const std::type_info& dynamicType) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.byCpp.find(std::type_index(dynamicType));
    return it == r.byCpp.end() ? nullptr : it->second.get();
}

const Type* Type::Find(std::string_view fullName) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.byName.find(fullName);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const Type*> Type::All() {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    // Returns a copy, so the caller can iterate without holding the lock.
    return r.declared;
}

}  // namespace Lumenor::Utility
