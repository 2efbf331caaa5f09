#pragma once
// The content directory: scenes, templates, textures and configuration files that ship with
// the game. Everything the game reads from it goes through Path(), which refuses names that
// would leave the directory (absolute paths, ".." components), so a name taken from a data
// file can never reach other files of the machine.
//
// The directory is, in this order: the one set with SetDirectory (the app's --content flag,
// tests), the environment variable CRASHCAR_CONTENT_DIR, the content folder of the checkout the
// program was built from (wherever the build tree is), or, when that is gone, the first folder
// named "content" next to the executable or in one of its parent directories.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// An extra place content files come from (a loaded asset bundle). Names are the same relative
// names as in the content directory; a root answers from any thread.
class ContentRoot {
public:
    virtual ~ContentRoot() = default;
    // How messages name the root ("bundle 'props'").
    virtual std::string DisplayName() const = 0;
    virtual bool Has(std::string_view relative) const = 0;
    // The whole file; false with the reason in `error`.
    virtual bool Read(std::string_view relative, std::string& bytes, std::string& error) const = 0;
};

class Content {
public:
    static std::string Directory();
    // Overrides the directory for the rest of the process; "" goes back to the default.
    static void SetDirectory(std::string directory);

    // The absolute path of `relative` under the content directory ("scenes/arena.json").
    // Empty, with the reason in `error` (or logged when `error` is null), when the name is
    // empty, absolute or climbs out of the directory.
    static std::string Path(std::string_view relative, std::string* error = nullptr);
    // How messages name a content file: "content/scenes/arena.json".
    static std::string DisplayName(std::string_view relative);
    static bool Exists(std::string_view relative);
    // Reads a whole file (at most kMaxFileSize bytes). False with the reason in `error`.
    static bool ReadText(std::string_view relative, std::string& text, std::string& error);

    static constexpr std::size_t kMaxFileSize = 64u << 20;

    // Extra roots: a name missing from the content directory is looked up in the mounted
    // roots, in mount order (shipped files always win). Process-wide, like the directory.
    static void Mount(std::shared_ptr<const ContentRoot> root);
    static void Unmount(const ContentRoot* root);
    static std::vector<std::shared_ptr<const ContentRoot>> Mounts();
    // The mounted root holding `relative` (null when none does, or the name is refused).
    static std::shared_ptr<const ContentRoot> FindMounted(std::string_view relative);
};

}  // namespace engine
