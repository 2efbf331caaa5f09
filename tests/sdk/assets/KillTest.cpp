// A download in another process is killed with SIGKILL halfway; the cache never offers the
// half file, and the next run completes the download.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "sdk/assets/Cache.h"
#include "tests/sdk/assets/AssetsFixture.h"

extern char** environ;

namespace assetstest {
namespace {

using Lumenor::Assets::Cache;

class KillTest : public AssetsFixture {
protected:
    pid_t Spawn(const std::string& query) {
        const fs::path config = root / ("config" + std::to_string(spawned++) + ".json");
        WriteFile(config, R"({"CoreAssets": {"timeout": 5000, "serverConfig": {"url": ")" + ServerUrl() +
                              R"("}, "resources": [{"identifier": "big", "defaultVariant": {"serverRelativePath": "v3/big.bin)" +
                              query + R"(", "requiredVersion": 3}}]}})");
        std::string program = CRASHCAR_BINARY_DIR "/tests/sdk/assets/assets_download_child";
        std::string data = dataDir.string(), file = config.string(), resource = "big";
        char* args[] = {program.data(), data.data(), file.data(), resource.data(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ), 0);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    int spawned = 0;
};

TEST_F(KillTest, AKilledDownloadIsNeverServedAndTheNextRunCompletesIt) {
    const std::string body = Pattern(4 << 20);
    WriteFile(serverRoot / "v3/big.bin", body);
    // Slow enough to be caught in the middle.
    pid_t child = Spawn("?rate=1000000");
    ASSERT_GT(child, 0);
    ASSERT_TRUE(PumpUntil([&] { return handlers->BodyBytesSent() > 256 * 1024; }));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = Wait(child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // What the killed process left: a partial file at most, never the cached file.
    EXPECT_FALSE(fs::exists(dataDir / "AssetBundles/big"));
    EXPECT_FALSE(Cache::ContainsFile("AssetBundles/big"));
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/big", 3));
    EXPECT_EQ(Cache::GetPartialFilesInDirectory("AssetBundles").size(), 1u);

    pid_t again = Spawn("");
    ASSERT_GT(again, 0);
    status = Wait(again);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate("AssetBundles/big", 3));
    EXPECT_TRUE(ReadFile(dataDir / "AssetBundles/big") == body);
    EXPECT_TRUE(Cache::GetPartialFilesInDirectory("AssetBundles").empty());
}

}  // namespace
}  // namespace assetstest
