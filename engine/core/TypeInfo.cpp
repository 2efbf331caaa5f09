#include "engine/core/TypeInfo.h"

#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace engine {
namespace {
std::map<std::string, TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, TypeInfo*, std::less<>> r;
    return r;
}
}  // namespace

namespace {
std::string Demangle(const char* mangled) {
    int status = 0;
    char* raw = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : mangled;
    std::free(raw);
    return name;
}
}  // namespace

namespace detail {
std::string DemangledName(const std::type_info& t) { return Demangle(t.name()); }

void DeclarationError(const std::string& message) {
    // Found while the program starts, before any log exists: straight to stderr.
    std::fprintf(stderr, "crashcar: broken component declaration: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}
}  // namespace detail

void TypeInfo::RegisterName(TypeInfo* info) {
    auto [it, added] = Registry().emplace(info->name_, info);
    if (added) return;
    if (it->second == info)
        detail::DeclarationError("component type '" + info->name_ + "' (" + Demangle(info->cppType_.name()) +
                                 ") is declared twice");
    detail::DeclarationError("component type name '" + info->name_ + "' is declared by both " +
                             Demangle(it->second->cppType_.name()) + " and " +
                             Demangle(info->cppType_.name()));
}

const TypeInfo* TypeInfo::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeInfo::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [_, t] : Registry()) out.push_back(t);
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (auto& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (auto& m : methods_)
        if (m.name == name) return &m;
    for (const TypeInfo* b : bases_)
        if (const MethodInfo* m = b->FindMethod(name)) return m;
    return nullptr;
}

TypeInfo& TypeInfo::AddField(FieldInfo f) {
    merged_.reset();
    for (auto& existing : fields_)
        if (existing.name == f.name)
            detail::DeclarationError("component type '" + name_ + "' declares field '" + f.name + "' twice");
    fields_.push_back(std::move(f));
    return *this;
}

TypeInfo& TypeInfo::AddMethod(MethodInfo m) {
    methods_.push_back(std::move(m));
    return *this;
}

const std::vector<FieldInfo>& TypeInfo::fields() const {
    // Bases may be declared in other files, after this type: merge on first use, when every
    // declaration has run. Inherited fields come first. A name declared again below its
    // declaring type is a declaration error (CheckDeclarations); until it is reported the
    // inherited field wins, so reading a file never depends on which one was found.
    if (!merged_) {
        auto all = std::make_unique<std::vector<FieldInfo>>();
        for (const TypeInfo* b : bases_)
            for (const FieldInfo& f : b->fields()) all->push_back(f);
        for (auto& f : fields_) {
            bool inherited = false;
            for (auto& i : *all) inherited |= i.name == f.name;
            if (!inherited) all->push_back(f);
        }
        merged_ = std::move(all);
    }
    return *merged_;
}

std::vector<std::string> TypeInfo::CheckDeclarations() {
    std::vector<std::string> problems;
    const auto all = All();
    for (const TypeInfo* t : all) {
        // A field name declared again below the type that declares it.
        for (const FieldInfo& f : t->fields_)
            for (const TypeInfo* b = t->base(); b; b = b->base())
                for (const FieldInfo& bf : b->fields_)
                    if (bf.name == f.name)
                        problems.push_back("field '" + f.name + "' of component type '" + t->name_ +
                                           "' is declared already by its base '" + b->name_ + "'");
        // A registered class the type derives from but its declared chain does not name: its
        // fields and methods would be silently missing from files and copies.
        std::unique_ptr<Component> sample = t->Create();
        if (!sample) continue;
        std::set<const TypeInfo*> chain;
        for (const TypeInfo* b = t; b; b = b->base()) chain.insert(b);
        for (const TypeInfo* other : all) {
            if (chain.count(other) || !other->IsInstance(*sample)) continue;
            std::string declared;
            for (const TypeInfo* b = t; b; b = b->base()) declared += (declared.empty() ? "" : " -> ") + b->name_;
            problems.push_back("component type '" + t->name_ + "' derives from '" + other->name_ +
                               "', but its declaration's base chain (" + declared + ") misses it");
        }
    }
    return problems;
}

void TypeInfo::VerifyDeclarations() {
    auto problems = CheckDeclarations();
    if (problems.empty()) return;
    std::string all;
    for (auto& p : problems) all += "\n  " + p;
    detail::DeclarationError(std::to_string(problems.size()) + " problem(s):" + all);
}

}  // namespace engine
