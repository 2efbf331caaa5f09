/*
 * Reads template files on demand and keeps their root objects by name. Load logs the error that
 * Find reports, and Find relies on Acquire, which returns a cached entry or has
 * SceneFile::ReadTemplate fill a new one.
 */
#include "engine/data/Templates.h"

#include "engine/core/Debug.h"
#include "engine/data/Content.h"
#include "engine/data/SceneFile.h"

namespace engine {

std::map<std::string, Templates::Entry, std::less<>>& Templates::Cache() {
    // The transparent comparator lets find take a string_view without building a string.
    static std::map<std::string, Entry, std::less<>> cache;
    return cache;
}

const Templates::Entry* Templates::Acquire(std::string_view name, std::string& error) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) {
        // A kept template that somebody destroyed is read again.
        if (it->second.reading || it->second.root) return &it->second;
        cache.erase(it);
    }
    std::string relative = SceneFile::TemplatePath(name);
    std::string why;
    if (Content::Path(relative, &why).empty()) {
        error = "template name '" + std::string(name) + "' refused: " + why;
        return nullptr;
    }
    if (!Content::Exists(relative)) {
        error = "no template named '" + std::string(name) + "'";
        return nullptr;
    }
    // Map nodes stay put while templates read from inside this one are added.
    Entry& entry = cache[std::string(name)];
    // While set, a nested request for this name gets the unfinished entry back; otherwise the null
    // root would have it erased while ReadTemplate still fills it.
    entry.reading = true;
    bool ok = SceneFile::ReadTemplate(name, entry, error);
    entry.reading = false;
    if (!ok) {
        // Failures are not cached, so the next request tries the file again.
        cache.erase(std::string(name));
        return nullptr;
    }
    return &entry;
}

GameObject* Templates::Find(std::string_view name, std::string& error) {
    const Entry* e = Acquire(name, error);
    if (!e) return nullptr;
    // Reached when a template asks for itself, directly or through others, before its root is set.
    if (!e->root) {
        error = "template '" + std::string(name) + "' is not complete yet";
        return nullptr;
    }
    return e->root.get();
}

GameObject* Templates::Load(std::string_view name) {
    std::string error;
    GameObject* root = Find(name, error);
    if (!root) Debug::LogError(error);
    return root;
}

}  // namespace engine
