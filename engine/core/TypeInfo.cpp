#include "engine/core/TypeInfo.h"

#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

namespace engine {
namespace {
std::map<std::string, TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, TypeInfo*, std::less<>> r;
    return r;
}
}  // namespace

namespace detail {
std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* raw = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : t.name();
    std::free(raw);
    return name;
}
}  // namespace detail

void TypeInfo::RegisterName(TypeInfo* info) { Registry()[info->name_] = info; }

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
    for (auto& existing : fields_) {
        if (existing.name == f.name) {
            existing = std::move(f);
            return *this;
        }
    }
    fields_.push_back(std::move(f));
    return *this;
}

TypeInfo& TypeInfo::AddMethod(MethodInfo m) {
    methods_.push_back(std::move(m));
    return *this;
}

const std::vector<FieldInfo>& TypeInfo::fields() const {
    // Bases may be declared in other files, after this type: merge on first use, when every
    // declaration has run. Inherited fields come first; the type's own shadow them.
    if (!merged_) {
        auto all = std::make_unique<std::vector<FieldInfo>>();
        for (const TypeInfo* b : bases_) {
            for (const FieldInfo& f : b->fields()) {
                bool shadowed = false;
                for (auto& own : fields_) shadowed |= own.name == f.name;
                if (!shadowed) all->push_back(f);
            }
        }
        for (auto& f : fields_) all->push_back(f);
        merged_ = std::move(all);
    }
    return *merged_;
}

}  // namespace engine
