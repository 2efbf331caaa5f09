/*
 * Loads zip archives as read-only bundles and mounts them into Content. A bundle passes through
 * Open, which lists and checks the entries, Verify, which reads each one in full, and Publish,
 * which registers and mounts it; the order matters because each stage uses what the one before it
 * filled. LoadFromFile runs all three at once, while the async request spreads Verify over
 * repeated Step calls. The list of loaded bundles is shared and has its own mutex, and archive
 * reads are serialized per bundle.
 */
#include "engine/data/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"

namespace engine {
namespace {

std::mutex g_loadedMutex;
// Guarded by g_loadedMutex. Its shared pointers keep a published bundle alive until it is
// unloaded.
std::vector<std::shared_ptr<AssetBundle>> g_loaded;

// Entry names are content names: relative, no "..", no control characters.
bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    // Checks whole segments between slashes: "a/../b" is refused, "a..b" passes.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// "mods/forest.v2.zip" gives "forest.v2"; a name whose only dot comes first, such as ".zip", is
// kept whole.
std::string FileStem(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

ClassState AssetBundle::resetStatics{[] {
    std::vector<std::shared_ptr<AssetBundle>> all;
    {
        std::lock_guard lock(g_loadedMutex);
        // Swapped out first because Unload locks the same non-recursive mutex. The local list also
        // keeps the bundles alive meanwhile.
        all.swap(g_loaded);
    }
    for (auto& b : all) b->Unload();
}};

AssetBundle::~AssetBundle() {
    // Closes the archive without writing anything; archive_ is null if opening failed.
    if (archive_) zip_discard(archive_);
}

bool AssetBundle::Open(const std::string& path, std::string& error) {
    path_ = path;
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        // The message is copied before zip_error_fini releases the error.
        error = "'" + path + "' is not a bundle: " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Names as stored: a translation from the old code page would turn control characters
        // into harmless-looking symbols.
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME)) {
            error = "'" + path + "': entry " + std::to_string(i) + " cannot be read";
            return false;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;  // a directory
        if (!IsSafeEntryName(name)) {
            error = "'" + path + "': the entry name '" + name + "' would leave the content root";
            return false;
        }
        // Checked before any read, because Read allocates the declared size up front.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > Content::kMaxFileSize) {
            error = "'" + path + "': the entry '" + name + "' is larger than " +
                    std::to_string(Content::kMaxFileSize >> 20) + " MB";
            return false;
        }
        if (byName_.count(name)) {
            error = "'" + path + "': the entry '" + name + "' appears twice";
            return false;
        }
        // The index lets Read open the entry without another name search in the archive.
        byName_[name] = {static_cast<std::uint64_t>(i), st.size};
        entries_.push_back(name);
        totalBytes_ += st.size;
    }
    // The file name is the default; a manifest with a "name" replaces it.
    name_ = FileStem(path);
    if (byName_.count(std::string(ManifestName))) {
        std::string text;
        if (!Read(ManifestName, text, error)) return false;
        // With exceptions off, bad JSON comes back as a discarded value.
        auto manifest = nlohmann::json::parse(text, nullptr, false);
        if (manifest.is_discarded() || !manifest.is_object()) {
            error = "'" + path + "': " + std::string(ManifestName) + " is not a JSON object";
            return false;
        }
        if (auto it = manifest.find("name"); it != manifest.end()) {
            if (!it->is_string() || it->get<std::string>().empty()) {
                error = "'" + path + "': the bundle's name must be a non-empty text";
                return false;
            }
            name_ = it->get<std::string>();
        }
    }
    return true;
}

// Continues at next_ and returns true when nothing failed, even if entries remain. The budget is
// tested before each file, so the last one may exceed it: three files of 80 bytes with budget 100
// read two, spending 81 and then 162.
bool AssetBundle::Verify(std::size_t budget, std::string& error) {
    std::size_t spent = 0;
    std::string bytes;
    while (next_ < entries_.size() && spent < budget) {
        const std::string& name = entries_[next_];
        if (!Read(name, bytes, error)) return false;
        // The extra 1 makes empty files use up budget too.
        spent += bytes.size() + 1;
        verifiedBytes_ += bytes.size();
        ++next_;
    }
    return true;
}

float AssetBundle::VerifiedShare() const {
    // Avoids 0 / 0 when all entries are empty or there are none.
    if (totalBytes_ == 0) return VerifiedAll() ? 1.0f : 0.0f;
    return static_cast<float>(static_cast<double>(verifiedBytes_) / static_cast<double>(totalBytes_));
}

// The name check and the insertion share one lock, so two bundles of the same name cannot both
// register. The lock ends before Content::Mount runs. The bundle must already belong to a
// shared_ptr for shared_from_this to work.
bool AssetBundle::Publish(std::string& error) {
    {
        std::lock_guard lock(g_loadedMutex);
        for (const auto& b : g_loaded) {
            if (b->name_ == name_) {
                error = "a bundle named '" + name_ + "' is already loaded";
                return false;
            }
        }
        g_loaded.push_back(shared_from_this());
    }
    loaded_ = true;
    Content::Mount(shared_from_this());
    return true;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    std::string why;
    // Short-circuiting stops at the first failed stage and keeps its message.
    if (!bundle->Open(path, why) || !bundle->Verify(SIZE_MAX, why) || !bundle->Publish(why)) {
        if (error) *error = why;
        return nullptr;
    }
    return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    request->pending_.reset(new AssetBundle());
    if (!request->pending_->Open(path, request->error_)) {
        request->pending_.reset();
        request->done_ = true;
        return request;
    }
    // The first slice runs right away, so a small bundle may be finished on return.
    if (request->Step()) return request;
    if (!Runtime::Exists()) {
        while (!request->Step()) {
        }
        return request;
    }
    // The weak pointer does not keep the request alive: once every owner drops it, the step
    // returns true.
    Runtime::Current().AddFrameStep([weak = std::weak_ptr<AssetBundleCreateRequest>(request)] {
        auto r = weak.lock();
        return !r || r->Step();
    });
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::lock_guard lock(g_loadedMutex);
    return g_loaded;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return entries_;
}

void AssetBundle::Unload() {
    // The exchange lets one call do the work; repeated or unpublished unloads return here.
    if (!loaded_.exchange(false)) return;
    Content::Unmount(this);
    std::lock_guard lock(g_loadedMutex);
    // Comes last, since the list may hold the final reference to this bundle.
    std::erase_if(g_loaded, [this](const auto& b) { return b.get() == this; });
}

bool AssetBundle::Has(std::string_view relative) const {
    return byName_.find(std::string(relative)) != byName_.end();
}

bool AssetBundle::Read(std::string_view relative, std::string& bytes, std::string& error) const {
    auto it = byName_.find(std::string(relative));
    if (it == byName_.end()) return error = "no such file in " + DisplayName(), false;
    // One archive handle must not be used by two threads at once.
    std::lock_guard lock(mutex_);
    zip_file_t* file = zip_fopen_index(archive_, it->second.index, 0);
    if (!file) return error = DisplayName() + ": '" + std::string(relative) + "': " + zip_strerror(archive_), false;
    bytes.assign(static_cast<std::size_t>(it->second.size), '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < bytes.size()) {
        zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
        // zip_fread may deliver less than asked; 0 here means the data ended early and a negative
        // value an error.
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // One more read reaches the end of the entry, where its checksum is compared.
    char extra;
    if (ok && zip_fread(file, &extra, 1) != 0) ok = false;
    // Built before zip_fclose, as the error text comes from the open file.
    if (!ok) error = DisplayName() + ": '" + std::string(relative) + "' is damaged: " + zip_file_strerror(file);
    zip_fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

// Reports 1 after a failure or Abandon as well, so it does not signal success.
float AssetBundleCreateRequest::progress() const {
    if (done_) return 1.0f;
    return pending_ ? pending_->VerifiedShare() : 0.0f;
}

void AssetBundleCreateRequest::Abandon() {
    pending_.reset();
    done_ = true;
}

// Returns true when there is nothing left to do, whether loading succeeded or failed; result_ is
// set only after a successful Publish.
bool AssetBundleCreateRequest::Step() {
    if (done_) return true;
    if (!pending_) return done_ = true;
    if (!pending_->Verify(AssetBundle::LoadSliceBytes(), error_)) {
        pending_.reset();
        return done_ = true;
    }
    if (!pending_->VerifiedAll()) return false;
    if (pending_->Publish(error_)) result_ = std::move(pending_);
    // Already empty after the move; this drops the bundle when Publish failed.
    pending_.reset();
    return done_ = true;
}

}  // namespace engine
