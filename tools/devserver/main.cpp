// crashcar-devserver: the development server for a running game (see DevServer.h).
//   crashcar-devserver [--port N] [--host ADDRESS] [--remote-config FILE] [--analytics-log FILE]
//                      [--assets DIR] [--rate BYTES_PER_SECOND] [--crosspromo DIR]
// Listens on 127.0.0.1:8765 by default; Ctrl-C stops it. With --assets it also serves that folder
// under /assets as the assets server (AssetsHandlers.h), every answer slowed to --rate if given;
// with --crosspromo the cross-promotion waterfalls, creatives and tracking of that catalogue
// folder under /crosspromo (CrossPromoHandlers.h).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/devserver/AssetsHandlers.h"
#include "tools/devserver/CrossPromoHandlers.h"
#include "tools/devserver/DevServer.h"

namespace {
devserver::DevServer* running = nullptr;
void OnSignal(int) {
    if (running) running->server().stop();
}
}  // namespace

int main(int argc, char** argv) {
    devserver::Options options;
    std::string assets, crosspromo;
    std::size_t rate = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (arg == "--remote-config" && hasValue) {
            options.remoteConfigFile = argv[++i];
        } else if (arg == "--analytics-log" && hasValue) {
            options.analyticsLog = argv[++i];
        } else if (arg == "--assets" && hasValue) {
            assets = argv[++i];
        } else if (arg == "--crosspromo" && hasValue) {
            crosspromo = argv[++i];
        } else if (arg == "--rate" && hasValue) {
            rate = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr,
                         "usage: crashcar-devserver [--port N] [--host ADDRESS] [--remote-config FILE] "
                         "[--analytics-log FILE] [--assets DIR] [--rate BYTES_PER_SECOND] [--crosspromo DIR]\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    devserver::DevServer server(options);
    devserver::AssetsHandlers assetsHandlers(assets);
    if (!assets.empty()) {
        assetsHandlers.Mount(server.server());
        assetsHandlers.SetDefaultRate(rate);
    }
    devserver::CrossPromoHandlers crossPromoHandlers(crosspromo);
    if (!crosspromo.empty()) crossPromoHandlers.Mount(server.server());
    running = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("crashcar-devserver: http://%s:%d\n", options.host.c_str(), options.port);
    std::fflush(stdout);
    const bool listened = server.Listen();
    assetsHandlers.Stop();
    crossPromoHandlers.Stop();
    if (!listened) {
        std::fprintf(stderr, "crashcar-devserver: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    return 0;
}
