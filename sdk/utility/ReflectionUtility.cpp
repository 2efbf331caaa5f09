/*
 * Turns configured type names into entries of the class registry and lists the registered classes
 * that fit a base type. A name lookup strips the version, culture and key token parts, cuts off
 * the module, then tries current names before former ones. The table of former names is cut the
 * same way, because both sides must agree for a match.
 */
#include "sdk/utility/ReflectionUtility.h"


#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "sdk/utility/Exceptions.h"
#include "sdk/utility/Pattern.h"

namespace Lumenor::Utility {
namespace {

// Compiled on the first call and reused, as each lookup and each former name runs through it.
const Pattern& AssemblyPartsPattern() {
    static const Pattern pattern(R"(, ((Culture|PublicKeyToken)=\w*)|(, Version=\d+.\d+.\d+.\d+))");
    return pattern;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Former full name -> class, built once from the registry.
const std::map<std::string, const Type*, std::less<>>& FormerNames() {
    // Built on the first lookup that misses the current names, so a class registered after that is
    // not found by its former names.
    static const auto map = [] {
        std::map<std::string, const Type*, std::less<>> m;
        for (const Type* t : Type::All())
            for (const auto& former : t->FormerNames()) {
                // Looked up like current names: without the module part.
                std::string name = ReflectionUtility::StripAssemblyFullyQualifiedTypeName(former);
                if (auto comma = name.rfind(','); comma != std::string::npos && comma > 0)
                    name = Trim(std::string_view(name).substr(0, comma));
                // emplace keeps the first entry: when two classes claim one former name, the
                // earlier one in Type::All() wins.
                m.emplace(std::move(name), t);
            }
        return m;
    }();
    return map;
}

}  // namespace

std::string ReflectionUtility::StripAssemblyFullyQualifiedTypeName(std::string_view typeName) {
    return AssemblyPartsPattern().ReplaceAll(typeName, "");
}

const Type* ReflectionUtility::GetTypeIncludingFormerNames(std::string_view typeName) {
    if (typeName.empty()) return nullptr;
    std::string name = StripAssemblyFullyQualifiedTypeName(typeName);
    if (auto comma = name.rfind(','); comma != std::string::npos && comma > 0) {
        // Our classes are not split into loadable modules: the module part names nothing more.
        name = Trim(std::string_view(name).substr(0, comma));
    }
    bool generic = name.ends_with("]]");
    const Type* found = generic ? nullptr : Type::Find(name);
    // Former names; arrays of classes are not classes of their own here and are not found.
    if (!found && !generic) {
        auto& former = FormerNames();
        if (auto it = former.find(name); it != former.end()) found = it->second;
    }
    // A name still ending in "]]" after the cut skipped both lookups, so it ends up here.
    if (!found && generic) {
        Exceptions::Throw(
            std::invalid_argument("Invalid type name exception for type '" + std::string(typeName) +
                                  "'. Generic types names are required to have assembly name specified"));
    }
    return found;
}

std::vector<const Type*> ReflectionUtility::GetInheritingTypes(const Type& baseType, bool includeAbstract,
                                                               bool includeInterfaces,
                                                               std::string_view customAssembly,
                                                               const Type* excludingDerivingFrom,
                                                               bool includeBaseType) {
    std::vector<const Type*> out;
    for (const Type* t : Type::All()) {
        if (!customAssembly.empty() && t->Module() != customAssembly) continue;
        if (!t->IsAssignableTo(baseType)) continue;
        if (t == &baseType && !includeBaseType) continue;
        if (t->IsInterface() && !includeInterfaces) continue;
        // Interfaces answer to their own flag above, so one that also reports itself abstract is
        // not dropped here.
        if (t->IsAbstract() && !t->IsInterface() && !includeAbstract) continue;
        if (excludingDerivingFrom && t->IsAssignableTo(*excludingDerivingFrom)) continue;
        out.push_back(t);
    }
    std::sort(out.begin(), out.end(),
              [](const Type* a, const Type* b) { return a->FullName() < b->FullName(); });
    return out;
}

}  // namespace Lumenor::Utility
