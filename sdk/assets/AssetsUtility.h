#pragma once
// Where the assets service keeps its files: every cache path is relative to the persistent
// data directory, configured resources under "AssetBundles", temporary ones under "Temp".
//
// Names that come from the configuration or from a server become file names here, so they are
// checked before anything is read, written or deleted: IsSafeCacheName refuses names that are
// empty, absolute, climb out with "..", hold NUL or other control characters, or are longer
// than a file system takes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Lumenor::Assets {

namespace Config {
class AssetsResource;
class AssetsResourceVariant;
}  // namespace Config

struct AssetMetadata;

class AssetsUtility {
public:
    static constexpr std::size_t MaxComponentLength = 255;
    static constexpr std::size_t MaxPathLength = 1024;

    // base without trailing '/' + "/" + relative without leading '/'. An empty base throws
    // std::invalid_argument("Server url cannot be empty.").
    static std::string CombineUri(std::string_view baseUri, std::string_view relativeUri);
    // "AssetBundles/<identifier>[/<variant identifier>]".
    static std::string GetVariantCachePath(const Config::AssetsResource& resource,
                                           const Config::AssetsResourceVariant& variant);
    // "AssetBundles" joined with `relativePath` without its leading '/' and '\' characters.
    static std::string GetFilePathInCache(std::string_view relativePath);
    // "Temp/<file name of the address without extension>_<hash>", plus the cached file's
    // extension when metadata is kept for it (then also handed back in `metadata`).
    static std::string GetTemporaryCachePathForUrl(std::string_view url, std::optional<AssetMetadata>* metadata);
    // The 32-bit text hash of the address (over its UTF-16 code units).
    static std::int32_t TextHash(std::string_view text);

    // Whether `relativePath` names a place inside the cache; `why` says what is wrong.
    static bool IsSafeCacheName(std::string_view relativePath, std::string* why = nullptr);
};

}  // namespace Lumenor::Assets
