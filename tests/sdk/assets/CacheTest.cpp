/*
 * Checks the assets cache from its plain helpers up to files on disk: metadata parsing,
 * extensions, cache names and status mapping first, then lookup, listing, deleting and moving. The
 * disk tests write files and metadata straight into the fixture's data directory and then call the
 * static Cache functions, so a test can also build states such as a half-written pair. The rule
 * that returns through them is that a cached entry is a pair: a file without readable metadata, or
 * metadata without its file, does not count as cached.
 */
#include "sdk/assets/Cache.h"

#include "sdk/assets/AssetsRequestStatusCode.h"
#include "sdk/assets/AssetsUtility.h"
#include "tests/sdk/assets/AssetsFixture.h"

namespace assetstest {
namespace {

using Lumenor::Assets::AssetMetadata;
using Lumenor::Assets::AssetsUtility;
using Lumenor::Assets::Cache;

class CacheTest : public AssetsFixture {
protected:
    void Put(const std::string& relative, const std::string& bytes) { WriteFile(dataDir / relative, bytes); }
    // Serialises through AssetMetadata itself, so the text has the form the cache reads. The
    // caller passes the name that ".meta" is appended to: "Temp/x" with ext ".png" describes the
    // file Temp/x.png.
    void PutMeta(const std::string& relative, std::uint32_t version, const std::string& ext = "") {
        Put(relative + ".meta", AssetMetadata{version, "application/octet-stream", ext}.ToJson());
    }
    // Taking the lines also empties the capture, matching or not: a second call sees only what was
    // logged since the first. Two texts expected from one action therefore cannot be checked with
    // two calls.
    bool Logged(const std::string& text) {
        for (const auto& line : log.Take())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    logtest::EngineLogCapture log;
};

TEST(AssetMetadataTest, ReadsOnlyWhatTheCacheWrites) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Only fileVersion is required, as the second row shows. It must be a JSON number that fits 32
    // unsigned bits: 4294967295 is the largest that does, and one more is refused rather than
    // wrapped to 0. An optional member that is present must still be valid, so a wrong type or an
    // unaccepted extension spoils the whole text.
    const Case cases[] = {
        {R"({"fileVersion":3,"mimeType":"image/png","fileExtension":".png"})", true},
        {R"({"fileVersion":4294967295})", true},
        {R"({"fileVersion":4294967296})", false},
        {R"({"fileVersion":-1})", false},
        {R"({"fileVersion":"3"})", false},
        {R"({"mimeType":"image/png"})", false},
        {R"({"fileVersion":1,"fileExtension":"/../../escape"})", false},
        {R"({"fileVersion":1,"fileExtension":".exe"})", false},
        {R"({"fileVersion":1,"mimeType":7})", false},
        {R"([1,2,3])", false},
        {"not json", false},
        {"", false},
        {R"({"fileVersion":1,"x":[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetMetadata::FromJson(c.text).has_value(), c.valid) << c.text;
    // Round trip: what ToJson writes must pass the same strict reader with its three fields
    // unchanged.
    auto m = AssetMetadata::FromJson(AssetMetadata{9, "text/html", ".html"}.ToJson());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fileVersion, 9u);
    EXPECT_EQ(m->mimeType, "text/html");
    EXPECT_EQ(m->fileExtension, ".html");
}

TEST(AssetsCacheNamesTest, ContentTypesChooseExtensions) {
    // Matching ignores case and drops parameters after the semicolon, but compares the whole type:
    // "image/pngx" does not pass as "image/png". An unlisted type gives an empty extension, not an
    // error.
    const std::pair<const char*, const char*> cases[] = {
        {"video/mp4", ".mp4"},   {"text/html", ".html"},         {"image/png", ".png"},
        {"image/gif", ".gif"},   {"image/jpg", ".jpg"},          {"image/jpeg", ".jpg"},
        {"IMAGE/PNG", ".png"},   {"text/html; charset=utf-8", ".html"},
        {"application/zip", ""}, {"", ""},                       {"image/pngx", ""},
    };
    for (const auto& [type, ext] : cases) EXPECT_EQ(Lumenor::Assets::ExtensionForContentType(type), ext) << type;
}

TEST(AssetsCacheNamesTest, NamesThatWouldLeaveTheCacheAreRefused) {
    // Both slash kinds separate components, and a component that is exactly ".." is refused while
    // "..._123" is an ordinary name. The row with a NUL passes its length, 13 + 3 = 16, because
    // the string would otherwise end at the NUL. "\x01" and "b" are separate literals since b is a
    // hex digit and would join the escape. A component may have 255 characters but not 256.
    const std::pair<std::string, bool> cases[] = {
        {"AssetBundles/crate", true},
        {"AssetBundles/crate/hd.v2", true},
        {"Temp/..._123", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\windows", false},
        {"AssetBundles/../../escape", false},
        {"AssetBundles\\..\\escape", false},
        {"AssetBundles/..", false},
        {std::string("AssetBundles/a\0b", 16), false},
        {"AssetBundles/a\x01" "b", false},
        {"AssetBundles/a\nb", false},
        {"AssetBundles/" + std::string(256, 'x'), false},
        {"AssetBundles/" + std::string(255, 'x'), true},
        {std::string(1100, 'a'), false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(AssetsUtility::IsSafeCacheName(name), safe) << name;
}

// Temporary paths read metadata in the data directory: this one needs the fixture's runtime.
TEST_F(CacheTest, UrisAndCachePaths) {
    // Slashes at the joint collapse to one, and the next case adds the one that is missing; the
    // "//" after "http:" is left alone.
    EXPECT_EQ(AssetsUtility::CombineUri("http://h/assets///", "//v1/a.png"), "http://h/assets/v1/a.png");
    EXPECT_EQ(AssetsUtility::CombineUri("http://h", "a"), "http://h/a");
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                AssetsUtility::CombineUri("", "a");
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Server url cannot be empty.");
                throw;
            }
        },
        std::invalid_argument);
    // A leading run of mixed slashes and backslashes is stripped before the folder is put in
    // front.
    EXPECT_EQ(AssetsUtility::GetFilePathInCache("/\\/v1/a.png"), "AssetBundles/v1/a.png");
    // Two addresses that differ only in their query get different names.
    EXPECT_NE(AssetsUtility::GetTemporaryCachePathForUrl("http://h/a/creative.html?x=1", nullptr),
              AssetsUtility::GetTemporaryCachePathForUrl("http://h/a/creative.html?x=2", nullptr));
    // rfind with position 0 can match only at the start, which makes this a prefix test. The rest
    // of the name is left open.
    EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl("http://h/a/creative.html", nullptr).rfind("Temp/creative_", 0),
              0u);
}

TEST(AssetsStatusTest, DownloaderStatusesMapToAssetsStatuses) {
    using D = Lumenor::Web::FileDownloaderStatusCode;
    using A = Lumenor::Assets::AssetsRequestStatusCode;
    // The mapping loses detail: a timeout becomes UnknownError, and an existing destination
    // becomes ResourceSaveFailed just like a failed save.
    const std::pair<D, A> cases[] = {{D::Success, A::Success},
                                     {D::UnknownError, A::UnknownError},
                                     {D::Timeout, A::UnknownError},
                                     {D::FileSaveFailed, A::ResourceSaveFailed},
                                     {D::NoSpaceOnDisk, A::NoSpaceOnDisk},
                                     {D::FileAlreadyExist, A::ResourceSaveFailed},
                                     {D::BadWebRequest, A::BadWebRequest},
                                     {D::WebRequestCanceled, A::WebRequestCanceled},
                                     {D::ServerError, A::ServerError}};
    for (auto [d, a] : cases) EXPECT_EQ(Lumenor::Assets::AnalyzeFileDownloaderStatusCode(d), a);
    EXPECT_EQ(Lumenor::Assets::GetMessage(A::AlreadyDownloading),
              "Already downloading the assets resource by another request.");
    // A value without a text gives an empty string.
    EXPECT_EQ(Lumenor::Assets::GetMessage(static_cast<A>(3)), "");
}

TEST_F(CacheTest, VersionsUpgradeAndDowngrade) {
    Put("AssetBundles/crate", "bytes");
    PutMeta("AssetBundles/crate", 5);
    // A newer copy satisfies an older requirement: 5 serves a request for 4, with a log line. The
    // equal version below is accepted without that line.
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate("AssetBundles/crate", 4));
    EXPECT_TRUE(Logged("Cached resource 'AssetBundles/crate' version is higher than required."));
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate("AssetBundles/crate", 5));
    EXPECT_FALSE(Logged("higher than required"));
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/crate", 6));
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/crate"), 5u);
}

TEST_F(CacheTest, AMissingOrCorruptMetaFileMeansNotCached) {
    Put("AssetBundles/a", "bytes");
    EXPECT_FALSE(Cache::ContainsFile("AssetBundles/a"));
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/a", 1));
    try {
        Cache::GetFileVersion("AssetBundles/a");
        ADD_FAILURE() << "no error";
    } catch (const Lumenor::Assets::FileNotFoundError& e) {
        EXPECT_STREQ(e.what(), "File \"AssetBundles/a\" could not be found in cache.");
    }
    // JSON cut off in the middle, as an interrupted write could leave it. It is treated like
    // absent metadata, down to the same exception.
    Put("AssetBundles/a.meta", "{\"fileVersion\": tru");
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/a", 1));
    EXPECT_THROW(Cache::GetFileVersion("AssetBundles/a"), Lumenor::Assets::FileNotFoundError);
    // Metadata without its file.
    PutMeta("AssetBundles/b", 3);
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/b", 1));
}

TEST_F(CacheTest, MetaIsCreatedOnlyForExistingFiles) {
    try {
        Cache::CreateFileMeta("AssetBundles/none", 1, "image/png", ".png");
        ADD_FAILURE() << "no error";
    } catch (const Lumenor::Assets::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "Meta file cannot be created for non existing file: \"AssetBundles/none\".");
    }
    Put("AssetBundles/x", "b");
    // The file now exists, so the same kind of call succeeds and the version can be read back.
    Cache::CreateFileMeta("AssetBundles/x", 7, "image/png", "");
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/x"), 7u);
}

TEST_F(CacheTest, DeletingAFileWithAnExtensionTakesItsMetaAndEmptyFolders) {
    Put("Temp/deep/creative_42.png", "png");
    PutMeta("Temp/deep/creative_42", 1, ".png");
    // The metadata is found by taking the extension off: creative_42.png leads to
    // creative_42.meta. Both must go before the folders count as empty; the removal then climbs
    // from Temp/deep to Temp and stops below the data directory.
    Cache::DeleteFile("Temp/deep/creative_42.png", true);
    EXPECT_FALSE(fs::exists(dataDir / "Temp/deep/creative_42.png"));
    EXPECT_FALSE(fs::exists(dataDir / "Temp/deep/creative_42.meta"));
    EXPECT_FALSE(fs::exists(dataDir / "Temp/deep"));
    EXPECT_FALSE(fs::exists(dataDir / "Temp"));
    EXPECT_TRUE(fs::exists(dataDir));
}

TEST_F(CacheTest, ListingYieldsCachedFilesWithTheirExtensions) {
    // The folder does not exist yet, which lists as empty and does not throw.
    EXPECT_TRUE(Cache::GetFilesInDirectory("AssetBundles").empty());
    Put("AssetBundles/a", "1");
    PutMeta("AssetBundles/a", 1);
    Put("AssetBundles/b/c.png", "2");
    PutMeta("AssetBundles/b/c", 1, ".png");
    // Neither this empty metadata nor the next, with its refused extension, may produce an entry
    // or stop the listing.
    Put("AssetBundles/empty.meta", "");
    Put("AssetBundles/bad.meta", "{\"fileVersion\":1,\"fileExtension\":\"/../../x\"}");
    EXPECT_EQ(Cache::GetFilesInDirectory("AssetBundles"),
              (std::vector<std::string>{"AssetBundles/a", "AssetBundles/b/c.png"}));
}

TEST_F(CacheTest, TemporaryPathsFollowTheirMetadata) {
    const std::string url = "http://h/c/creative.png";
    const std::string base = AssetsUtility::GetTemporaryCachePathForUrl(url, nullptr);
    // Starts as true so that the false expected below proves the call wrote it.
    bool upToDate = true;
    EXPECT_FALSE(Cache::GetCachedFilePathForUrl(url, 1, upToDate));
    EXPECT_FALSE(upToDate);
    Put(base + ".png", "png");
    PutMeta(base, 2, ".png");
    std::optional<AssetMetadata> meta;
    EXPECT_EQ(AssetsUtility::GetTemporaryCachePathForUrl(url, &meta), base + ".png");
    ASSERT_TRUE(meta);
    // Version 2 is too old for 3, yet the path is still returned; callers must look at the flag,
    // not only at whether there is a path.
    auto cached = Cache::GetCachedFilePathForUrl(url, 3, upToDate);
    EXPECT_EQ(cached, base + ".png");
    EXPECT_FALSE(upToDate);
    Cache::GetCachedFilePathForUrl(url, 1, upToDate);
    EXPECT_TRUE(upToDate);
    EXPECT_TRUE(Logged("Cached resource for URL 'http://h/c/creative.png' version is higher than required."));
}

TEST_F(CacheTest, MovingNeedsTheFileAndItsMeta) {
    Put("AssetBundles/v1/crate.png", "old");
    // Without metadata the move does nothing and does not throw, so the source stays in place.
    Cache::MoveFile("AssetBundles/v1/crate.png", "AssetBundles/crate");
    EXPECT_TRUE(fs::exists(dataDir / "AssetBundles/v1/crate.png"));
    // Here the metadata name keeps ".png" and the extension field is empty: the whole "crate.png"
    // is the cache name.
    PutMeta("AssetBundles/v1/crate.png", 1);
    Cache::MoveFile("AssetBundles/v1/crate.png", "AssetBundles/crate");
    EXPECT_EQ(ReadFile(dataDir / "AssetBundles/crate"), "old");
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/crate"), 1u);
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/v1/crate.png.meta"));
}

}  // namespace
}  // namespace assetstest
