/*
 * Runs the assets service against the local server and checks each outcome from several sides: the
 * request's state and status, the files in the data directory, the log lines and the number of
 * requests the server saw. A typical test describes its resources as JSON through Resource and
 * Node, starts the SDK with them, loads something and pumps frames until the request is done.
 * Restarting the SDK over the same data directory stands for a later run of the program. Tests
 * that expect an immediate answer check it before any frame has run, so the order of the lines
 * matters there.
 */
#include "sdk/assets/AssetsService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/AssetBundle.h"
#include "engine/data/Templates.h"
#include "sdk/assets/AssetsUtility.h"
#include "sdk/assets/Cache.h"
#include "sdk/utility/Application.h"
#include "tests/sdk/assets/AssetsFixture.h"

namespace assetstest {
namespace {

using Lumenor::Assets::AssetRequestState;
using Lumenor::Assets::AssetsRequestStatusCode;
using Lumenor::Assets::BundleRequest;
using Lumenor::Assets::Cache;
using Lumenor::Assets::IAssetFileDownloadRequest;
using Lumenor::Assets::TextureRequest;

// Adds two versions of a picture and one bundle to the server's folder, and helpers that build the
// configuration, wait for requests and count log lines.
class AssetsServiceTest : public AssetsFixture {
protected:
    void SetUp() override {
        AssetsFixture::SetUp();
        // The two versions differ in size, 8 × 4 and 16 × 8, so the width of a loaded texture
        // tells which one it came from.
        WriteFile(serverRoot / "v1/crate.png", Png(8, 4, engine::Color(1, 0, 0, 1)));
        WriteFile(serverRoot / "v2/crate.png", Png(16, 8, engine::Color(0, 1, 0, 1)));
        WriteZip(serverRoot / "v1/props.zip",
                 {{"bundle.json", R"({"name": "props"})"},
                  {"templates/BundleCrate.json", R"({"name": "BundleCrate", "children": [{"name": "Lid"}]})"}});
    }

    // A "CoreAssets" node whose resources are the given JSON texts.
    std::string Node(const std::string& resources, int retentionDays = 7) const {
        // The resources are pasted between the brackets as they are: several need commas between
        // them, and an empty string gives an empty list.
        return R"({"timeout": 3000, "temporaryResourcesRetention": )" + std::to_string(retentionDays) +
               R"(, "serverConfig": {"url": ")" + ServerUrl() + R"("}, "resources": [)" + resources + "]}";
    }
    // `more` lands inside defaultVariant right after the version, so it must begin with a comma.
    // The id is not escaped here; a caller with special characters passes them already written as
    // JSON escapes.
    static std::string Resource(const std::string& id, const std::string& path, int version = 1,
                                const std::string& more = "") {
        return R"({"identifier": ")" + id + R"(", "defaultVariant": {"serverRelativePath": ")" + path +
               R"(", "requiredVersion": )" + std::to_string(version) + more + "}}";
    }

    // A failed ASSERT leaves just this helper, not the test that called it, so the lines after a
    // WaitDone still run after a timeout.
    template <class R>
    void WaitDone(const std::shared_ptr<R>& r) {
        ASSERT_TRUE(PumpUntil([&] { return r->IsDone(); }));
    }

    // How many lines logged so far hold `text`; those lines are then forgotten.
    int Logged(const std::string& text) {
        // Lines taken from the capture are kept in `history`, so checking for one text does not
        // lose the others. erase_if returns how many lines it removed, which is the count; asking
        // again for the same text gives 0 until new lines arrive.
        for (auto& line : log.Take()) history.push_back(std::move(line.text));
        return static_cast<int>(
            std::erase_if(history, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // Lines may wait in the capture or in `history`, so both are emptied.
    void ForgetLog() {
        log.Take();
        history.clear();
    }

    // Every file under the test's folder that is neither the data directory's nor the server's.
    std::vector<std::string> Escaped() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            auto rel = e.path().lexically_relative(root).generic_string();
            // rfind with position 0 tests for a prefix: "data/AssetBundles/crate" is skipped,
            // while "escape" right under the root is reported.
            if (rel.rfind("data", 0) != 0 && rel.rfind("server", 0) != 0) out.push_back(rel);
        }
        return out;
    }

    logtest::EngineLogCapture log;
    // Lines already taken from the capture that no call of Logged has matched yet.
    std::vector<std::string> history;
};

// The first run fills the cache from the server; the second has no server and must still deliver
// the same picture.
TEST_F(AssetsServiceTest, ATextureIsDownloadedCachedAndLoadedFromTheCacheWithTheServerGone) {
    StartSdk(Node(Resource("crate", "v1/crate.png")));
    EXPECT_FALSE(service->IsResourceUpToDate("crate"));
    std::vector<float> progress;
    auto r = service->LoadTexture("crate", std::nullopt, {},
                                  [&](const std::shared_ptr<TextureRequest>& t) { progress.push_back(t->Progress()); });
    // No frame has run since the call, so the request is seen here while its download is under
    // way.
    EXPECT_EQ(r->State(), AssetRequestState::Downloading);
    EXPECT_TRUE(service->IsDownloadingResource("crate"));
    WaitDone(r);
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    ASSERT_NE(r->LoadedTexture, nullptr);
    EXPECT_EQ(r->LoadedTexture->width(), 8);
    EXPECT_EQ(r->LoadedTexture->height(), 4);
    EXPECT_FALSE(service->IsDownloadingResource("crate"));
    EXPECT_TRUE(service->IsResourceUpToDate("crate"));
    // The cached file is named after the resource's identifier, not after its path on the server.
    EXPECT_EQ(service->GetCachedResourcePath("crate"), (dataDir / "AssetBundles/crate").string());
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/crate"), 1u);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(Logged("Downloading resource \"crate\" from remote server..."), 1);

    // Next run: no server, the cache serves.
    StopServer();
    // Ending the SDK drops the service, so the next load depends on what is on disk.
    StopSdk();
    StartSdk(Node(Resource("crate", "v1/crate.png")));
    auto again = service->LoadTexture("crate");
    WaitDone(again);
    ASSERT_TRUE(again->IsSuccessful()) << again->Error();
    EXPECT_EQ(again->LoadedTexture->width(), 8);
    EXPECT_EQ(Logged("Loading resource \"crate\" from local cache..."), 1);
    // The handlers outlive both the server's stop and the SDK's restart, so the count covers both
    // runs: 1 means the second run asked for nothing.
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 1);
}

// A cached copy is good enough when its version is at least the required one. Version 1 fails a
// requirement of 2 and is replaced; the cached 2 then satisfies a requirement of 1 and stays.
TEST_F(AssetsServiceTest, ARequiredUpgradeDownloadsAgainAndADowngradeKeepsTheNewerCopy) {
    StartSdk(Node(Resource("crate", "v1/crate.png")));
    WaitDone(service->LoadTexture("crate"));
    StopSdk();

    StartSdk(Node(Resource("crate", "v2/crate.png", 2)));
    EXPECT_FALSE(service->IsResourceUpToDate("crate"));
    auto up = service->LoadTexture("crate");
    WaitDone(up);
    ASSERT_TRUE(up->IsSuccessful()) << up->Error();
    EXPECT_EQ(up->LoadedTexture->width(), 16);
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/crate"), 2u);
    StopSdk();

    StartSdk(Node(Resource("crate", "v1/crate.png", 1)));
    EXPECT_TRUE(service->IsResourceUpToDate("crate"));
    auto down = service->LoadTexture("crate");
    WaitDone(down);
    // Width 16 shows that the version 2 copy was loaded although the configuration now names the
    // version 1 file.
    EXPECT_EQ(down->LoadedTexture->width(), 16);
    EXPECT_GE(Logged("version is higher than required"), 1);
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 1);
    EXPECT_EQ(handlers->Requests("/assets/v2/crate.png"), 1);
}

TEST_F(AssetsServiceTest, ABundleBringsTemplatesAndIsFoundInMemoryTheSecondTime) {
    StartSdk(Node(Resource("props", "v1/props.zip", 1, R"(, "resourceName": "props")")));
    auto r = service->LoadBundle("props");
    WaitDone(r);
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    ASSERT_NE(r->Bundle, nullptr);
    EXPECT_EQ(r->Bundle->name(), "props");
    // Templates are looked up by name across the engine, so finding this one shows that the loaded
    // bundle registered its contents. Its one child is the "Lid" from the archive.
    engine::GameObject* crate = engine::Templates::Load("BundleCrate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->transform()->childCount(), 1);

    auto again = service->LoadBundle("props");
    // A bundle that is already loaded is answered within the call, without a frame, and both
    // requests share the same bundle object.
    EXPECT_TRUE(again->IsDone());
    EXPECT_TRUE(again->IsSuccessful());
    EXPECT_EQ(again->Bundle, r->Bundle);
    EXPECT_EQ(Logged("Loading asset bundle \"props\" from memory..."), 1);
    // Loaded bundles are held engine-wide, and other tests here inspect that list, so a test
    // unloads what it loaded.
    r->Bundle->Unload();
}

// One variant can have one download at a time. The second request is refused within the call
// rather than joined to the first, and the first goes on undisturbed.
TEST_F(AssetsServiceTest, ASecondLoadWhileTheVariantDownloadsFailsAtOnceWith402) {
    StartSdk(Node(Resource("props", "v1/props.zip")));
    auto first = service->LoadBundle("props");
    auto second = service->LoadBundle("props");
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(second->IsSuccessful());
    EXPECT_EQ(second->StatusCode(), 402);
    // Idle shows that the refused request never began to download, although it counts as done.
    EXPECT_EQ(second->State(), AssetRequestState::Idle);
    EXPECT_EQ(second->Error(),
              "Another request is already downloading the resource variant. Check if any request is downloading the "
              "variant before starting the download. ");
    bool failed = false;
    // The plain download reports the same refusal through its failure callback, which runs before
    // the call returns; `failed` is checked without a frame in between.
    service->DownloadResource("props", std::nullopt, {}, {},
                              [&](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
                                  failed = true;
                                  EXPECT_EQ(d->StatusCode(), AssetsRequestStatusCode::AlreadyDownloading);
                              });
    EXPECT_TRUE(failed);
    WaitDone(first);
    EXPECT_TRUE(first->IsSuccessful()) << first->Error();
    first->Bundle->Unload();
}

TEST_F(AssetsServiceTest, ServerFailuresEndTheLoadAndFreeTheVariant) {
    struct Case {
        const char* query;
        int status;
    };
    // Pairs a query for the test server with the status the request must end with. A 500 is passed
    // on as it is, a 404 turns into 400, and the two answers that break off end with 1.
    const Case cases[] = {{"?status=500", 500}, {"?status=404", 400}, {"?dropAfter=50", 1}, {"?stallAfter=40", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // All cases share one data directory and one identifier, so each relies on the failure
        // before it having left nothing in the cache.
        StartSdk(Node(Resource("crate", std::string("v1/crate.png") + c.query)));
        auto r = service->LoadTexture("crate");
        WaitDone(r);
        EXPECT_FALSE(r->IsSuccessful());
        EXPECT_EQ(r->StatusCode(), c.status);
        EXPECT_FALSE(r->Error().empty());
        EXPECT_FALSE(service->IsDownloadingResource("crate"));
        EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/crate"));
        // A failed transfer must leave neither the final file nor a partial one, or a later run
        // could find remains of it.
        EXPECT_TRUE(Cache::GetPartialFilesInDirectory("AssetBundles").empty());
        StopSdk();
    }
}

TEST_F(AssetsServiceTest, AFileThatIsNoPictureFailsWithStatus200) {
    WriteFile(serverRoot / "v1/notes.png", "just some text");
    StartSdk(Node(Resource("notes", "v1/notes.png")));
    auto r = service->LoadTexture("notes");
    WaitDone(r);
    EXPECT_FALSE(r->IsSuccessful());
    // The transfer itself worked, so the status stays 200 while decoding fails. Callers have to
    // check IsSuccessful, not the status.
    EXPECT_EQ(r->StatusCode(), 200);
    EXPECT_EQ(r->Error(), "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
}

TEST_F(AssetsServiceTest, AShippedCopyOfAHigherVersionIsLoadedWithAWarning) {
    // Version 2 is required and the shipped copy is version 3, so it qualifies without a download,
    // with a warning because 3 is higher than 2.
    StartSdk(Node(Resource("crate", "v1/crate.png", 2, R"(, "streamingAssetsPath": "shipped/crate.png",
                                                        "versionInStreamingAssets": 3)")));
    WriteFile(root / "shipped-assets/shipped/crate.png", Png(4, 4, engine::Color(0, 0, 1, 1)));
    Lumenor::Engine::Application::SetStreamingAssetsPath((root / "shipped-assets").string());
    EXPECT_TRUE(service->IsResourceUpToDate("crate"));
    auto r = service->LoadTexture("crate");
    // The shipped copy is loaded within the call. Its width of 4 sets it apart from the server's
    // picture, which is 8 wide.
    EXPECT_TRUE(r->IsDone());
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    EXPECT_EQ(r->LoadedTexture->width(), 4);
    EXPECT_EQ(Logged("Resource \"crate\" version in streaming assets is higher than required."), 1);
    EXPECT_EQ(Logged("Loading resource \"crate\" from streaming assets..."), 1);
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 0);
}

// The older layout put a file under its server path, here AssetBundles/v1/crate.png; the present
// one uses the identifier, AssetBundles/crate. The leading slash in the configured path must not
// keep the old copy from being found.
TEST_F(AssetsServiceTest, ACopyUnderTheLegacyPathMovesOnceToTheVariantPath) {
    WriteFile(dataDir / "AssetBundles/v1/crate.png", Png(2, 2, engine::Color(1, 1, 0, 1)));
    WriteFile(dataDir / "AssetBundles/v1/crate.png.meta", R"({"fileVersion": 1})");
    StartSdk(Node(Resource("crate", "/v1/crate.png")));
    auto r = service->LoadTexture("crate");
    WaitDone(r);
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    // Width 2 belongs to neither picture on the server, so this is the moved copy.
    EXPECT_EQ(r->LoadedTexture->width(), 2);
    EXPECT_TRUE(Cache::ContainsFile("AssetBundles/crate"));
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/v1/crate.png"));
    EXPECT_EQ(Logged("Moving resource \"crate\" to the new path..."), 1);
    // The second load finds the file at its new place and must not log another move.
    WaitDone(service->LoadTexture("crate"));
    EXPECT_EQ(Logged("Moving resource"), 0);
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 0);
}

TEST_F(AssetsServiceTest, StartUpRemovesUndefinedResourcesStaleTemporaryFilesAndPartialDownloads) {
    // The metadata name leaves out the extension: "Temp/old_1" with ".png" gives Temp/old_1.png
    // and Temp/old_1.meta.
    auto put = [&](const std::string& rel, const std::string& ext = "") {
        WriteFile(dataDir / (rel + ext), "x");
        WriteFile(dataDir / (rel + ".meta"), R"({"fileVersion": 1, "fileExtension": ")" + ext + R"("})");
    };
    // "crate" is in the configuration below and survives; "gone/hd" is not and must disappear
    // together with its folder.
    put("AssetBundles/crate");
    put("AssetBundles/gone/hd");
    put("Temp/old_1", ".png");
    put("Temp/fresh_2", ".html");
    WriteFile(dataDir / "AssetBundles/crate.123-0.part", "half");
    // Both temporary files were used now; the clock says eight days have passed for one of them.
    const auto now = std::chrono::system_clock::now();
    // TouchFile stamps a file with the time of the cache's clock, so setting the clock back ages
    // the file. Retention is 7 days: 8 days ago is past it and the file goes, 6 days ago is within
    // it and the file stays.
    Cache::SetClock([&] { return now - std::chrono::hours(24 * 8); });
    Cache::TouchFile("Temp/old_1.png");
    Cache::SetClock([&] { return now - std::chrono::hours(24 * 6); });
    Cache::TouchFile("Temp/fresh_2.html");
    // The clean-up at start must see the present time, or the ages set above would be measured
    // from the wrong moment.
    Cache::SetClock([&] { return now; });
    StartSdk(Node(Resource("crate", "v1/crate.png")));
    // The clock refers to a local variable of this test, so it is replaced before the test ends.
    Cache::SetClock({});
    EXPECT_TRUE(Cache::ContainsFile("AssetBundles/crate"));
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/gone"));
    EXPECT_FALSE(fs::exists(dataDir / "Temp/old_1.png"));
    EXPECT_FALSE(fs::exists(dataDir / "Temp/old_1.meta"));
    EXPECT_TRUE(fs::exists(dataDir / "Temp/fresh_2.html"));
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/crate.123-0.part"));
    EXPECT_EQ(Logged("Removed undefined assets resource from the cache: AssetBundles/gone/hd"), 1);
    EXPECT_EQ(Logged("Removed unused assets temporary file from the cache: Temp/old_1.png"), 1);
}

TEST_F(AssetsServiceTest, HostileNamesFromTheConfigurationNeverLeaveTheCache) {
    // These are JSON texts, so the control character is written as an escape; the `ids` below hold
    // the same names as the service sees them after parsing. The cases climb out of the folder,
    // start at the root, hold a control character, name just a parent, or exceed the usual
    // 255-byte limit for a file name.
    const std::string names[] = {"../../escape", "/tmp-abs", "a\\u0001b", "../", std::string(300, 'n')};
    std::string resources;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (i) resources += ",";
        resources += Resource(names[i], "v1/crate.png");
    }
    // Variant names become part of the path too. From data/AssetBundles/good, three steps up lead
    // to the test's root, where Escaped would see the file.
    resources += R"(, {"identifier": "good", "variants": [{"identifier": "../../../escape",
                                                            "serverRelativePath": "v1/crate.png"}]})";
    resources += "," + Resource("shipped", "v1/crate.png", 1, R"(, "streamingAssetsPath": "../../etc/passwd")");
    StartSdk(Node(resources));
    // The literal is split because \x takes every hex digit that follows; joined, the "b" would
    // become part of the character's code.
    const std::string ids[] = {"../../escape", "/tmp-abs", "a\x01" "b", "../", std::string(300, 'n')};
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        // The log is emptied for each name, so the single refusal counted below belongs to this
        // load.
        ForgetLog();
        auto r = service->LoadTexture(id);
        WaitDone(r);
        EXPECT_FALSE(r->IsSuccessful());
        EXPECT_EQ(r->StatusCode(), 400);
        EXPECT_EQ(Logged("Refused the"), 1);
        EXPECT_FALSE(service->IsResourceUpToDate(id));
        bool failed = false;
        service->DownloadResource(id, std::nullopt, {}, {}, [&](const auto& d) {
            failed = true;
            EXPECT_EQ(d->StatusCode(), AssetsRequestStatusCode::BadWebRequest);
        });
        // The refusal arrives before the call returns, so no frame is needed.
        EXPECT_TRUE(failed);
        service->DeleteCachedResource(id);
    }
    auto variant = service->LoadTexture("good", "../../../escape");
    WaitDone(variant);
    EXPECT_EQ(variant->StatusCode(), 400);
    auto shipped = service->LoadTexture("shipped");
    WaitDone(shipped);
    EXPECT_TRUE(shipped->IsSuccessful()) << "the bad shipped path is ignored, the server's copy is used";
    // Every refused name shares this server path, so a count of 1 shows that just the "shipped"
    // resource reached the server.
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 1);
    EXPECT_EQ(Escaped(), std::vector<std::string>{});
}

TEST_F(AssetsServiceTest, TemporaryResourcesTakeTheExtensionOfTheirContentType) {
    WriteFile(serverRoot / "c/creative", "<html>hi</html>");
    StartSdk(Node(""));
    const std::string url = ServerUrl() + "/c/creative?type=text/html";
    std::shared_ptr<IAssetFileDownloadRequest> done;
    // Both outcomes store the request, so the wait ends on a failure as well and the next check
    // can print its error.
    service->DownloadTemporaryResource(url, 3, {}, [&](const auto& d) { done = d; }, [&](const auto& d) { done = d; });
    ASSERT_TRUE(PumpUntil([&] { return done != nullptr; }));
    ASSERT_TRUE(done->IsSuccessful()) << done->Error();
    // Asked for after the download, the path carries the extension that came from the content
    // type; the address itself does not end in ".html".
    const std::string base = Lumenor::Assets::AssetsUtility::GetTemporaryCachePathForUrl(url, nullptr);
    EXPECT_EQ(base.substr(base.size() - 5), ".html");
    EXPECT_EQ(done->DestinationPath(), (dataDir / base).string());
    EXPECT_EQ(ReadFile(dataDir / base), "<html>hi</html>");
    // The metadata sits beside the file without its extension, so the five characters of ".html"
    // are cut off before ".meta" is added.
    auto meta = Cache::LoadFileMeta(base.substr(0, base.size() - 5) + ".meta", Cache::CacheTargetDirectory);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->fileVersion, 3u);
    EXPECT_EQ(meta->mimeType, "text/html");
    EXPECT_EQ(meta->fileExtension, ".html");
    // The copy was stored as version 3, which satisfies 3 but not 4.
    EXPECT_TRUE(service->IsTemporaryResourceUpToDate(url, 3));
    EXPECT_FALSE(service->IsTemporaryResourceUpToDate(url, 4));
    EXPECT_EQ(service->GetCachedTemporaryResourcePath(url), (dataDir / base).string());

    // Cached: no second request.
    std::shared_ptr<IAssetFileDownloadRequest> cached;
    // Version 2 is asked for and 3 is cached, so the success callback runs within the call.
    service->DownloadTemporaryResource(url, 2, {}, [&](const auto& d) { cached = d; }, {});
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->IsSuccessful());
    EXPECT_EQ(handlers->Requests("/assets/c/creative"), 1);

    service->DeleteTemporaryResource(url);
    EXPECT_FALSE(fs::exists(dataDir / base));
    EXPECT_FALSE(service->GetCachedTemporaryResourcePath(url));
}

TEST_F(AssetsServiceTest, TemporaryTexturesDownloadThenComeFromTheCache) {
    StartSdk(Node(""));
    const std::string url = ServerUrl() + "/v1/crate.png";
    auto r = service->LoadTemporaryTexture(url, 1);
    WaitDone(r);
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    EXPECT_EQ(r->LoadedTexture->width(), 8);
    // The copy from the first load is used within the call: no frame runs before the checks, and
    // the server still counts one request.
    auto again = service->LoadTemporaryTexture(url, 1);
    EXPECT_TRUE(again->IsDone());
    EXPECT_TRUE(again->IsSuccessful());
    EXPECT_EQ(handlers->Requests("/assets/v1/crate.png"), 1);
}

TEST_F(AssetsServiceTest, BadAddressesFromTheServerSideAreRefused) {
    StartSdk(Node(""));
    bool failedWithoutRequest = false;
    // With an empty address there is no request object, so the failure callback receives null and
    // must not use it unchecked.
    service->DownloadTemporaryResource("", 1, {}, {}, [&](const auto& d) { failedWithoutRequest = d == nullptr; });
    EXPECT_TRUE(failedWithoutRequest);
    EXPECT_EQ(Logged("Invalid url ``."), 1);

    // A file name too long for any file system, and one with a control character.
    const std::string urls[] = {ServerUrl() + "/" + std::string(400, 'z'), ServerUrl() + "/a\x01" "b"};
    // Both addresses are refused before anything is sent, within the call. Unlike the empty
    // address, they do give a request that carries a status.
    for (const auto& url : urls) {
        std::shared_ptr<IAssetFileDownloadRequest> failed;
        service->DownloadTemporaryResource(url, 1, {}, {}, [&](const auto& d) { failed = d; });
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->StatusCode(), AssetsRequestStatusCode::BadWebRequest);
        EXPECT_EQ(Logged("is refused"), 1);
    }
    // Metadata whose extension points elsewhere is not the cache's.
    const std::string url = ServerUrl() + "/v1/crate.png";
    std::string base = Lumenor::Assets::AssetsUtility::GetTemporaryCachePathForUrl(url, nullptr);
    // Planted after the start, so that the clean-up at start has already run. Its version 9 would
    // satisfy the load below, which asks for 1, but the extension tries to climb out of the
    // folder, so the entry must not count as cached.
    WriteFile(dataDir / (base + ".meta"), R"({"fileVersion": 9, "fileExtension": "/../../../escape"})");
    EXPECT_FALSE(service->GetCachedTemporaryResourcePath(url));
    auto r = service->LoadTemporaryTexture(url, 1);
    WaitDone(r);
    EXPECT_TRUE(r->IsSuccessful()) << r->Error();
    EXPECT_EQ(Escaped(), std::vector<std::string>{});
    EXPECT_EQ(handlers->Requests("/assets/" + std::string(400, 'z')), 0);
}

TEST_F(AssetsServiceTest, ABundleLoadingOverFramesReportsProgressAndEndsAtOne) {
    std::map<std::string, std::string> entries{{"bundle.json", R"({"name": "big"})"}};
    // Four parts of 64 KiB make 256 KiB of data, each from its own seed so that no two are alike.
    for (int i = 0; i < 4; ++i) entries["data/part" + std::to_string(i)] = Pattern(64 * 1024, i + 1);
    WriteZip(serverRoot / "v1/big.zip", entries);
    // With slices of 64 KiB the load cannot finish in one step, which gives the progress callback
    // several frames to run in.
    engine::AssetBundle::SetLoadSliceBytes(64 * 1024);
    StartSdk(Node(Resource("big", "v1/big.zip")));
    WaitDone(service->LoadBundle("big"));  // into the cache, then loaded
    // Unloading forces the second load to read the cached file; otherwise it would be answered
    // from memory at once.
    engine::AssetBundle::GetAllLoadedAssetBundles().front()->Unload();
    std::vector<float> progress;
    auto r = service->LoadBundle("big", std::nullopt, {},
                                 [&](const std::shared_ptr<BundleRequest>& b) { progress.push_back(b->Progress()); });
    EXPECT_FALSE(r->IsDone());
    WaitDone(r);
    // The slice size is shared by the whole engine, so it is set to 4 MiB before the next ASSERT
    // can leave the test.
    engine::AssetBundle::SetLoadSliceBytes(4u << 20);
    ASSERT_TRUE(r->IsSuccessful()) << r->Error();
    EXPECT_GE(progress.size(), 2u);
    EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
    r->Bundle->Unload();
}

TEST_F(AssetsServiceTest, ShuttingTheSdkDownEndsABundleLoadWithoutABundle) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 4; ++i) entries["data/part" + std::to_string(i)] = Pattern(64 * 1024, i + 1);
    // The archive and its metadata are placed in the cache directly, so the load skips the
    // download and starts with reading the bundle.
    WriteZip(dataDir / "AssetBundles/big", entries);
    WriteFile(dataDir / "AssetBundles/big.meta", R"({"fileVersion": 1})");
    engine::AssetBundle::SetLoadSliceBytes(64 * 1024);
    StartSdk(Node(Resource("big", "v1/big.zip")));
    auto r = service->LoadBundle("big");
    // One frame moves the load along, and the small slices keep it unfinished, so the shutdown
    // meets it halfway.
    runtime->Frame();
    ASSERT_FALSE(r->IsDone());
    StopSdk();
    engine::AssetBundle::SetLoadSliceBytes(4u << 20);
    // The test still holds the request after the service is gone. It must have been ended with the
    // status of a cancelled one, not left pending, and no partly loaded bundle may remain in the
    // engine.
    EXPECT_TRUE(r->IsDone());
    EXPECT_FALSE(r->IsSuccessful());
    EXPECT_EQ(r->StatusCode(), 499);
    EXPECT_EQ(r->Bundle, nullptr);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetsServiceTest, CancellingADownloadEndsTheRequestWith499) {
    WriteFile(serverRoot / "v1/slow.png", Pattern(200 * 1024));
    StartSdk(Node(Resource("slow", "v1/slow.png?rate=20000")));
    auto r = service->LoadTexture("slow");
    int finished = 0;
    // Added before the cancel, because Finished fires during that call.
    r->Finished.Add([&](const auto&) { ++finished; });
    service->CancelDownload("slow");
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->StatusCode(), 499);
    EXPECT_EQ(r->Error(), "Client closed the request.");
    EXPECT_EQ(finished, 1);
    // The request is done at once, but the download behind it may take some frames to wind down.
    // Its end must not fire Finished a second time, so the count is checked again afterwards.
    ASSERT_TRUE(PumpUntil([&] { return !service->IsDownloadingResource("slow"); }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/slow"));
    ForgetLog();
    // With no download left, cancelling does no more than log a message.
    service->CancelDownload("slow");
    EXPECT_EQ(Logged("There is no asset download request being active for the resource: slow."), 1);
}

TEST_F(AssetsServiceTest, UnknownNamesAreArgumentErrors) {
    StartSdk(Node(Resource("crate", "v1/crate.png") +
                  R"(, {"identifier": "multi", "variants": [{"identifier": "hd", "serverRelativePath": "v2/crate.png"}]})"));
    // Returns the text of the argument error a call throws, or "no error". Other exceptions pass
    // through and fail the test.
    auto message = [&](auto&& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Wrong names throw from the call itself instead of ending a request with a status, even
    // though StartSdk turns throwExceptions off.
    EXPECT_EQ(message([&] { service->LoadTexture("nope"); }), "Could not find resource named \"nope\" in Assets config.");
    EXPECT_EQ(message([&] { service->LoadTexture("multi", "sd"); }),
              "Variant with identifier \"sd\" does not exist in \"multi\" resource.");
    EXPECT_EQ(message([&] { service->LoadTexture("multi"); }),
              "Resource with identifier \"multi\" contains at least one variant. None from default variants were "
              "found. Use GetVariant with variantName instead.");
    // "multi" has no default variant of its own, so a load without a variant name works once "hd"
    // is registered as a default. Its file then lies one level deeper, at AssetBundles/multi/hd.
    service->AddDefaultVariant("hd");
    auto r = service->LoadTexture("multi");
    WaitDone(r);
    EXPECT_TRUE(r->IsSuccessful()) << r->Error();
    EXPECT_TRUE(Cache::ContainsFile("AssetBundles/multi/hd"));
}

}  // namespace
}  // namespace assetstest
