// The assets sample scene end to end: its texture and bundle come from the assets server,
// are shown, and come back from the cache in a later run while the server is down.
#include "sdk/assets/AssetsSample.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "tests/sdk/assets/AssetsFixture.h"

namespace assetstest {
namespace {

class AssetsSampleTest : public AssetsFixture {
protected:
    void SetUp() override {
        AssetsFixture::SetUp();
        fs::copy(CRASHCAR_SOURCE_DIR "/content/remote/assets", serverRoot, fs::copy_options::recursive);
        // The shipped SDK configuration, pointed at this test's server.
        auto config = nlohmann::json::parse(ReadFile(CRASHCAR_SOURCE_DIR "/content/Core/config.json"));
        config["CoreAssets"]["serverConfig"]["url"] = ServerUrl();
        configText = config.dump();
    }

    // Loads the scene and runs it until the sample has both answers; the sample itself.
    Lumenor::Assets::AssetsSample* RunSample() {
        Lumenor::Configuration::SdkConfiguration::SetCurrent(
            Lumenor::Configuration::SdkConfiguration::FromText(configText, "config.json"));
        std::string error;
        EXPECT_NE(engine::SceneManager::LoadSceneNow("assets_sample", engine::LoadSceneMode::Single, &error), nullptr)
            << error;
        auto* object = engine::GameObject::Find("AssetsSample");
        auto* sample = object ? object->GetComponent<Lumenor::Assets::AssetsSample>() : nullptr;
        EXPECT_NE(sample, nullptr);
        if (!sample) return nullptr;
        EXPECT_TRUE(PumpUntil([&] { return sample->finished(); }));
        runtime->Frame();
        return sample;
    }

    void ExpectShown(Lumenor::Assets::AssetsSample* sample) {
        ASSERT_NE(sample, nullptr);
        EXPECT_TRUE(sample->textureShown());
        EXPECT_TRUE(sample->bundleShown());
        auto* crateObject = engine::GameObject::Find("Crate");
        ASSERT_NE(crateObject, nullptr);
        auto texture = crateObject->GetComponent<engine::MeshRenderer>()->material()->mainTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 128);
        EXPECT_NE(engine::GameObject::Find("AssetsSampleProp(Clone)"), nullptr);
        // The progress panel is hidden once all is there (inactive objects are found through their parent).
        auto* canvas = engine::GameObject::Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        engine::Transform* panel = canvas->transform()->Find("Progress");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->gameObject()->activeSelf());
        EXPECT_FLOAT_EQ(panel->Find("Bar/Fill")->gameObject()->GetComponent<engine::Image>()->fillAmount, 1.0f);
    }

    std::string configText;
};

TEST_F(AssetsSampleTest, TheSampleDownloadsShowsAndLaterLoadsFromTheCacheWithTheServerStopped) {
    ExpectShown(RunSample());
    EXPECT_EQ(handlers->Requests("/assets/v1/sample_crate.png"), 1);
    EXPECT_EQ(handlers->Requests("/assets/v1/sample_props.zip"), 1);

    StopSdk();
    runtime.reset();
    StopServer();
    StartRuntime();
    ExpectShown(RunSample());
    EXPECT_EQ(handlers->Requests("/assets/v1/sample_crate.png"), 1);
}

}  // namespace
}  // namespace assetstest
