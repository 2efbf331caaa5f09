#include "engine/data/AssetBundle.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Templates.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "tests/engine/data/TestContent.h"

namespace enginetest {
namespace {

// A zip of the entries; `stored` keeps them uncompressed.
void WriteZip(const std::filesystem::path& path, const std::map<std::string, std::string>& entries,
              bool stored = false) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_int64_t index = zip_file_add(z, name.c_str(), zip_source_buffer(z, copy, bytes.size(), 1), 0);
        ASSERT_GE(index, 0);
        if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

std::string Png() {
    engine::Texture2D t(6, 3);
    t.Fill(engine::Color(0, 1, 0, 1));
    auto bytes = t.EncodeToPNG();
    return {bytes.begin(), bytes.end()};
}

class AssetBundleTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Debug::SetEcho(false); }
    // Bundles live beside the content directory, not in it.
    std::filesystem::path Path(const std::string& name) const {
        return content.dir().parent_path() / (content.dir().filename().string() + "-" + name);
    }
    void TearDown() override {
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload();
        std::error_code ec;
        for (const auto& p : made) std::filesystem::remove(p, ec);
    }
    std::filesystem::path Zip(const std::string& name, const std::map<std::string, std::string>& entries,
                              bool stored = false) {
        auto p = Path(name);
        WriteZip(p, entries, stored);
        made.push_back(p);
        return p;
    }
    TestContent content;
    engine::Runtime runtime;
    std::vector<std::filesystem::path> made;
};

TEST_F(AssetBundleTest, AMountedBundleServesScenesTemplatesAndPictures) {
    auto path = Zip("shop.zip",
                    {{"bundle.json", R"({"name": "shop"})"},
                     {"scenes/bundled.json", R"({"objects": [{"template": "Stand", "name": "Stand 1"}]})"},
                     {"templates/Stand.json",
                      R"({"name": "Stand", "components": [
                          {"type": "MeshFilter", "fields": {"mesh": {"primitive": "box"}}},
                          {"type": "MeshRenderer", "fields": {"materials": [
                            {"shader": "Standard", "texture": "textures/stand.png"}]}}]})"},
                     {"textures/stand.png", Png()}});
    EXPECT_FALSE(engine::SceneFile::SceneExists("bundled"));
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromFile(path.string(), &error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_EQ(bundle->name(), "shop");
    EXPECT_EQ(bundle->GetAllAssetNames().size(), 4u);
    ASSERT_NE(engine::SceneManager::LoadSceneNow("bundled", engine::LoadSceneMode::Single, &error), nullptr) << error;
    auto* stand = engine::GameObject::Find("Stand 1");
    ASSERT_NE(stand, nullptr);
    auto texture = stand->GetComponent<engine::MeshRenderer>()->sharedMaterial()->mainTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 6);

    // Shipped files win over a bundle's.
    content.Template("Stand", R"({"name": "Shipped Stand"})");
    std::string text, why;
    ASSERT_TRUE(engine::Content::ReadText("templates/Stand.json", text, why)) << why;
    EXPECT_EQ(text, R"({"name": "Shipped Stand"})");
    bundle->Unload();
    EXPECT_FALSE(engine::SceneFile::SceneExists("bundled"));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, UnsafeDamagedOrDuplicateBundlesAreRefused) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> entries;
    };
    const Case cases[] = {
        {"climbs out", {{"../templates/Evil.json", "{}"}}},
        {"absolute", {{"/templates/Evil.json", "{}"}}},
        {"control character", {{"templates/E\x01vil.json", "{}"}}},
        {"backslash", {{"templates\\..\\..\\Evil.json", "{}"}}},
        {"bad manifest", {{"bundle.json", "[1]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(engine::AssetBundle::LoadFromFile(Zip("bad.zip", c.entries).string(), &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(engine::AssetBundle::LoadFromFile(Path("missing.zip").string(), &error), nullptr);
    EXPECT_NE(error.find("is not a bundle"), std::string::npos) << error;

    // A flipped byte in an entry's data fails its checksum at load.
    auto damaged = Zip("damaged.zip", {{"templates/Big.json", std::string(4096, 'A')}}, true);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        auto at = bytes.find(std::string(64, 'A'));
        ASSERT_NE(at, std::string::npos);
        f.seekp(static_cast<std::streamoff>(at + 100));
        f.put('B');
    }
    EXPECT_EQ(engine::AssetBundle::LoadFromFile(damaged.string(), &error), nullptr);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;

    auto one = Zip("one.zip", {{"bundle.json", R"({"name": "same"})"}});
    auto two = Zip("two.zip", {{"bundle.json", R"({"name": "same"})"}});
    ASSERT_NE(engine::AssetBundle::LoadFromFile(one.string(), &error), nullptr) << error;
    EXPECT_EQ(engine::AssetBundle::LoadFromFile(two.string(), &error), nullptr);
    EXPECT_NE(error.find("already loaded"), std::string::npos) << error;
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(AssetBundleTest, AnAsynchronousLoadChecksASliceAFrame) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 4; ++i) entries["data/" + std::to_string(i)] = std::string(1000, char('a' + i));
    auto path = Zip("slices.zip", entries);
    engine::AssetBundle::SetLoadSliceBytes(1000);
    auto request = engine::AssetBundle::LoadFromFileAsync(path.string());
    std::vector<float> progress{request->progress()};
    while (!request->isDone()) {
        runtime.Frame();
        progress.push_back(request->progress());
    }
    engine::AssetBundle::SetLoadSliceBytes(4u << 20);
    ASSERT_NE(request->assetBundle(), nullptr) << request->error();
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Without a manifest the bundle is named after its file.
    EXPECT_EQ(request->assetBundle()->name(), content.dir().filename().string() + "-slices");

    // A load given up before its end leaves nothing loaded.
    request->assetBundle()->Unload();
    engine::AssetBundle::SetLoadSliceBytes(1000);
    auto abandoned = engine::AssetBundle::LoadFromFileAsync(path.string());
    abandoned->Abandon();
    runtime.Frames(5);
    engine::AssetBundle::SetLoadSliceBytes(4u << 20);
    EXPECT_TRUE(abandoned->isDone());
    EXPECT_EQ(abandoned->assetBundle(), nullptr);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace enginetest
