// A separate process for the kill test: starts the SDK with the assets configuration of a file,
// downloads one resource into the data directory and exits 0 once it is cached (3 when the
// download failed, 2 for bad arguments).
//   assets_download_child DATA_DIR CONFIG_FILE RESOURCE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/storage/SettingsSystem.h"
#include "engine/core/Runtime.h"
#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "sdk/core/SdkConfiguration.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    engine::Debug::SetEcho(false);
    engine::Runtime runtime;
    engine::SettingsSystem::Find()->SetDataDirectory(argv[1]);
    std::ifstream in(argv[2]);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Lumenor::Configuration::SdkConfiguration::SetCurrent(
        Lumenor::Configuration::SdkConfiguration::FromText(text, argv[2]));
    Lumenor::Core::Initialize();
    auto service = Lumenor::Core::GetService<Lumenor::Assets::IAssetsService>();
    if (!service) return 2;
    int result = -1;
    service->DownloadResource(argv[3], std::nullopt, {}, [&](const auto&) { result = 0; },
                              [&](const auto&) { result = 3; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (result < 0 && std::chrono::steady_clock::now() < deadline) {
        runtime.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Lumenor::Core::Deinitialize();
    std::printf("assets_download_child: %s\n", result == 0 ? "cached" : "failed");
    return result < 0 ? 3 : result;
}
