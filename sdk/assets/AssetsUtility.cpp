/*
 * Turns resource identifiers and addresses into file names under the cache directories, and tests
 * such names before use. Configured names keep their identifier, while a temporary name joins the
 * address's last component to a hash of the whole address, so it can be worked out again from the
 * address alone. The builders for configured names check nothing, so their results have to pass
 * IsSafeCacheName before they reach the file system.
 */
#include "sdk/assets/AssetsUtility.h"

#include <stdexcept>

#include "sdk/assets/AssetsConfigNode.h"
#include "sdk/assets/Cache.h"
#include "sdk/utility/FileUtility.h"

namespace Lumenor::Assets {
namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string_view TrimLeadingSeparators(std::string_view p) {
    while (!p.empty() && IsSeparator(p.front())) p.remove_prefix(1);
    return p;
}

// The last component of a path or address, then without its extension.
std::string_view FileNameWithoutExtension(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The next code point of UTF-8 text; a malformed byte reads as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the number of continuation bytes, -1 for a byte that
    // cannot lead. E2 82 AC has two: the mask 0x0F keeps 2, and the rounds below make it 0x82 and
    // then 0x20AC.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return b;
    }
    // A sequence cut off by the end of the text uses up one byte, as a malformed one does, so
    // reading resumes at the very next byte.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

std::string AssetsUtility::CombineUri(std::string_view baseUri, std::string_view relativeUri) {
    if (baseUri.empty()) throw std::invalid_argument("Server url cannot be empty.");
    while (!baseUri.empty() && baseUri.back() == '/') baseUri.remove_suffix(1);
    while (!relativeUri.empty() && relativeUri.front() == '/') relativeUri.remove_prefix(1);
    return std::string(baseUri) + "/" + std::string(relativeUri);
}

std::string AssetsUtility::GetVariantCachePath(const Config::AssetsResource& resource,
                                               const Config::AssetsResourceVariant& variant) {
    if (variant.identifier.empty()) return GetFilePathInCache(resource.identifier);
    return GetFilePathInCache(resource.identifier + "/" + variant.identifier);
}

// Trimming makes "/a" and "a" the same file. A ".." inside the path stays in and is left for
// IsSafeCacheName to refuse.
std::string AssetsUtility::GetFilePathInCache(std::string_view relativePath) {
    return Utility::FileUtility::CombinePath(
        {Cache::ResourcesRelativePath, TrimLeadingSeparators(relativePath)});
}

std::string AssetsUtility::GetTemporaryCachePathForUrl(std::string_view url, std::optional<AssetMetadata>* metadata) {
    std::int32_t hash = TextHash(url);
    // The absolute value of the smallest number is itself, and keeps its sign.
    std::int64_t magnitude = hash == INT32_MIN ? hash : (hash < 0 ? -static_cast<std::int64_t>(hash) : hash);
    std::string base = std::string(Cache::TemporaryFilesRelativePath) + "/" +
                       std::string(FileNameWithoutExtension(url)) + "_" + std::to_string(magnitude);
    // Stays empty when the name is refused, and the bare base is still returned, so the caller
    // must check the result itself.
    std::optional<AssetMetadata> meta;
    if (IsSafeCacheName(base))
        meta = Cache::LoadFileMeta(base + std::string(Cache::MetaExtension), Cache::CacheTargetDirectory);
    if (metadata) *metadata = meta;
    return meta ? base + meta->fileExtension : base;
}

// Feeds the UTF-16 units alternately to two 32-bit sums that wrap on overflow. For "a", first
// becomes 177604, second stays 5381 and the result is 372029373. Temporary file names contain this
// number, so a change to any step would orphan the files already on disk.
std::int32_t AssetsUtility::TextHash(std::string_view text) {
    std::uint32_t first = 5381, second = 5381;
    bool useFirst = true;
    auto take = [&](std::uint32_t unit) {
        if (useFirst)
            first = (first * 33u) ^ unit;
        else
            second = (second * 33u) ^ unit;
        useFirst = !useFirst;
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = NextCodePoint(text, i);
        if (cp == 0) break;
        // Code points above 0xFFFF count as two units: U+1F600 is hashed as D83D and then DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            take(0xD800 + (cp >> 10));
            take(0xDC00 + (cp & 0x3FF));
        } else {
            take(cp);
        }
    }
    return static_cast<std::int32_t>(first + second * 1566083941u);
}

bool AssetsUtility::IsSafeCacheName(std::string_view relativePath, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (relativePath.empty()) return refuse("the name is empty");
    if (relativePath.size() > MaxPathLength) return refuse("the name is too long");
    if (IsSeparator(relativePath.front())) return refuse("the name is an absolute path");
    for (unsigned char c : relativePath)
        if (c < 0x20 || c == 0x7F) return refuse("the name holds a control character");
    std::size_t start = 0;
    // The bound includes size() so that a trailing separator yields one last, empty part, which
    // passes. Only a part that is exactly ".." is refused; "a..b" is allowed.
    while (start <= relativePath.size()) {
        std::size_t end = start;
        while (end < relativePath.size() && !IsSeparator(relativePath[end])) ++end;
        std::string_view part = relativePath.substr(start, end - start);
        if (part == "..") return refuse("'..' would leave the cache");
        if (part.size() > MaxComponentLength) return refuse("a part of the name is too long");
        start = end + 1;
    }
    return true;
}

}  // namespace Lumenor::Assets
