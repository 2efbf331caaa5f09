// The extra content roots of Content (asset bundles mounted while they are loaded).
#include <algorithm>
#include <mutex>

#include "engine/data/Content.h"

namespace engine {
namespace {
std::mutex g_mountMutex;
std::vector<std::shared_ptr<const ContentRoot>> g_mounts;
}  // namespace

void Content::Mount(std::shared_ptr<const ContentRoot> root) {
    if (!root) return;
    std::lock_guard lock(g_mountMutex);
    // Mounting a root twice keeps its first place in the lookup order, and one Unmount removes it.
    if (std::find(g_mounts.begin(), g_mounts.end(), root) == g_mounts.end()) g_mounts.push_back(std::move(root));
}

void Content::Unmount(const ContentRoot* root) {
    std::lock_guard lock(g_mountMutex);
    std::erase_if(g_mounts, [root](const auto& r) { return r.get() == root; });
}

std::vector<std::shared_ptr<const ContentRoot>> Content::Mounts() {
    std::lock_guard lock(g_mountMutex);
    return g_mounts;
}

std::shared_ptr<const ContentRoot> Content::FindMounted(std::string_view relative) {
    std::string error;
    if (Path(relative, &error).empty()) return nullptr;
    // Walks a copy of the list, so Has runs without the mount lock held, and the copied pointers
    // keep each root alive even if it is unmounted meanwhile.
    for (const auto& root : Mounts())
        if (root->Has(relative)) return root;
    return nullptr;
}

}  // namespace engine
