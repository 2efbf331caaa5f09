// A stand-alone assets server for trying the sample scene by hand until the development
// server mounts these handlers:  assets_server [--port 8790] [--root content/remote] [--rate B]
// Serves ROOT/assets/... under /assets on 127.0.0.1 until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/AssetsHandlers.h"

namespace {
httplib::Server* g_server = nullptr;
}

int main(int argc, char** argv) {
    int port = 8790;
    std::string root = "content/remote";
    std::size_t rate = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--port") port = std::atoi(argv[i + 1]);
        else if (flag == "--root") root = argv[i + 1];
        else if (flag == "--rate") rate = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: assets_server [--port N] [--root DIR] [--rate BYTES_PER_SECOND]\n");
            return 2;
        }
    }
    httplib::Server server;
    testsupport::AssetsHandlers handlers(root + "/assets");
    handlers.Mount(server);
    handlers.SetDefaultRate(rate);
    g_server = &server;
    std::signal(SIGINT, [](int) { g_server->stop(); });
    std::signal(SIGTERM, [](int) { g_server->stop(); });
    std::printf("assets_server: serving %s/assets at http://127.0.0.1:%d/assets\n", root.c_str(), port);
    std::fflush(stdout);
    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "assets_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    handlers.Stop();
    return 0;
}
