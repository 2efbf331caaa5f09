#pragma once
// Asset bundles: zip archives of content files (scenes, templates, textures, models) that are
// mounted as an extra content root while loaded, so the scene loader, templates and textures
// find their files in them by the usual relative names. A bundle is named by the "name" of
// its "bundle.json" entry, else by its file name without extension; two bundles of one name
// are never loaded at once.
//
// A bundle whose entry names would leave the content root (absolute, "..", control
// characters) is refused, as is an entry larger than Content::kMaxFileSize. Loading checks
// every entry (sizes and checksums), so a damaged download fails at load and not at first use;
// the asynchronous load does that a slice of bytes per frame.
//
// Loaded bundles stay until Unload or the runtime's end. Reads are safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/data/Content.h"

struct zip;

namespace engine {

class AssetBundleCreateRequest;

class AssetBundle final : public ContentRoot, public std::enable_shared_from_this<AssetBundle> {
public:
    static constexpr std::string_view ManifestName = "bundle.json";

    ~AssetBundle() override;

    // Loads at once; null with the reason in `error`.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // Starts a load that checks at most LoadSliceBytes() per frame (the first slice now).
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static std::size_t LoadSliceBytes() { return loadSliceBytes_.load(); }
    static void SetLoadSliceBytes(std::size_t bytes) { loadSliceBytes_ = bytes ? bytes : 1; }

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    std::vector<std::string> GetAllAssetNames() const;
    // Unmounts the bundle; objects already made from its files stay.
    void Unload();
    bool IsLoaded() const { return loaded_.load(); }

    // ContentRoot
    std::string DisplayName() const override { return "bundle '" + name_ + "'"; }
    bool Has(std::string_view relative) const override;
    bool Read(std::string_view relative, std::string& bytes, std::string& error) const override;

private:
    friend class AssetBundleCreateRequest;
    AssetBundle() = default;
    // Opens the archive and reads its index; false with `error`.
    bool Open(const std::string& path, std::string& error);
    // Checks entries from `next_` on until `budget` bytes were read; false with `error`.
    bool Verify(std::size_t budget, std::string& error);
    bool VerifiedAll() const { return next_ >= entries_.size(); }
    float VerifiedShare() const;
    // Registers and mounts the bundle; false when one of its name is loaded.
    bool Publish(std::string& error);

    struct Entry {
        std::uint64_t index;
        std::uint64_t size;
    };
    std::string name_, path_;
    mutable std::mutex mutex_;
    zip* archive_ = nullptr;
    std::unordered_map<std::string, Entry> byName_;
    std::vector<std::string> entries_;
    std::size_t next_ = 0;
    std::uint64_t totalBytes_ = 0, verifiedBytes_ = 0;
    std::atomic<bool> loaded_{false};

    static inline std::atomic<std::size_t> loadSliceBytes_{4u << 20};
    static ClassState resetStatics;
};

// A bundle load in progress. Main thread.
class AssetBundleCreateRequest {
public:
    bool isDone() const { return done_; }
    float progress() const;
    // The bundle once done; null when the load failed (see error()).
    const std::shared_ptr<AssetBundle>& assetBundle() const { return result_; }
    const std::string& error() const { return error_; }
    // Gives the load up: the bundle is not loaded, the request reads as done without one.
    void Abandon();

private:
    friend class AssetBundle;
    // One slice; true when the request is done.
    bool Step();
    std::shared_ptr<AssetBundle> pending_, result_;
    std::string error_;
    bool done_ = false;
};

}  // namespace engine
