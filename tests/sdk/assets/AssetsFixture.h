/*
 * Gives a test a fresh temporary root with a data folder for the SDK and a folder served over
 * HTTP, so that cached and served content are plain files it can write and inspect. SetUp starts
 * the runtime and the server but not the SDK: a test first lays out its files, then calls StartSdk
 * with the configuration it wants. Callbacks and download results are awaited through PumpUntil,
 * which keeps frames running. StopSdk and StartSdk can be repeated within a test to imitate later
 * runs over the same cache, and TearDown takes everything down before the root is deleted.
 */
#pragma once
// A runtime with its own data directory, a local assets server on 127.0.0.1 serving a folder
// of the test, and helpers to start the SDK with an assets configuration and to wait for the
// download threads while frames run.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"
#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "sdk/core/SdkConfiguration.h"
#include "sdk/utility/ThreadUtility.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"
#include "tools/devserver/AssetsHandlers.h"

namespace assetstest {
namespace fs = std::filesystem;

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart: process 4242 gets names ending in "test-4242-0", then "test-4242-1". Removing the
// directory first clears what an earlier process with the same id left behind.
inline fs::path UniqueDirectory(const std::string& tag) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("crashcar-assets-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG of w × h pixels of one colour.
inline std::string Png(int w, int h, engine::Color color) {
    engine::Texture2D t(w, h);
    t.Fill(color);
    auto bytes = t.EncodeToPNG();
    return {bytes.begin(), bytes.end()};
}

// A zip archive of the given entries.
inline void WriteZip(const fs::path& path, const std::map<std::string, std::string>& entries) {
    fs::create_directories(path.parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // malloc(0) may return null, so an empty entry still asks for one byte. The buffer has to
        // come from malloc because the last argument of zip_source_buffer hands it to libzip,
        // which releases it with free.
        void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(z, copy, bytes.size(), 1);
        ASSERT_GE(zip_file_add(z, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip reads the sources and writes the archive here, so the buffers must stay alive until
    // this call.
    ASSERT_EQ(zip_close(z), 0);
}

// A string of `size` bytes that differ from position to position.
inline std::string Pattern(std::size_t size, unsigned seed = 1) {
    std::string s(size, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, the lowest one merely alternates, so
        // the top byte is used.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetEcho(false);
        root = UniqueDirectory("test");
        dataDir = root / "data";
        serverRoot = root / "server";
        fs::create_directories(dataDir);
        fs::create_directories(serverRoot);
        StartRuntime();
        handlers = std::make_unique<devserver::AssetsHandlers>(serverRoot.string());
        server = std::make_unique<devserver::LocalServer>();
        handlers->Mount(server->server());
        // The hook holds a raw pointer, so the handlers must outlive the server. The members are
        // declared in that order, which destroys the server first.
        server->OnStop([h = handlers.get()] { h->Stop(); });
        ASSERT_TRUE(server->Start());
    }

    void TearDown() override {
        StopSdk();
        StopServer();
        runtime.reset();
        Lumenor::Configuration::SdkConfiguration::SetCurrent(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void StartRuntime() {
        runtime = std::make_unique<engine::Runtime>();
        engine::SettingsSystem::Find()->SetDataDirectory(dataDir.string());
    }

    // Tests call this halfway and TearDown calls it again, so it may run twice; the check covers a
    // SetUp that ended before the server existed.
    void StopServer() {
        if (server) server->Stop();
    }

    std::string ServerUrl() const { return server->url() + "/assets"; }

    // Starts the SDK core with this "CoreAssets" node (JSON text).
    void StartSdk(const std::string& assetsNode) {
        auto config = Lumenor::Configuration::SdkConfiguration::FromText(
            R"({"diagnostics": {"throwExceptions": "false"}, "CoreAssets": )" + assetsNode + "}", "test.json");
        Lumenor::Configuration::SdkConfiguration::SetCurrent(config);
        bool done = false, ok = false;
        Lumenor::Core::Initialize([&](bool success) {
            done = true;
            ok = success;
        });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        ASSERT_TRUE(ok);
        service = Lumenor::Core::GetService<Lumenor::Assets::IAssetsService>();
        ASSERT_NE(service, nullptr);
    }

    void StopSdk() {
        service.reset();
        Lumenor::Core::Deinitialize();
    }

    // Runs frames until `done` holds; the download threads work meanwhile (bounded wait).
    template <class P>
    bool PumpUntil(P done, double seconds = 20) {
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    fs::path Cached(const std::string& relative) const { return dataDir / relative; }

    fs::path root, dataDir, serverRoot;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<devserver::AssetsHandlers> handlers;
    std::unique_ptr<devserver::LocalServer> server;
    std::shared_ptr<Lumenor::Assets::IAssetsService> service;
};

}  // namespace assetstest
