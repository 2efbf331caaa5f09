// crashcar-devserver: the development server for a running game (see DevServer.h).
//   crashcar-devserver [--port N] [--host ADDRESS] [--remote-config FILE] [--analytics-log FILE]
// Listens on 127.0.0.1:8765 by default; Ctrl-C stops it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/devserver/DevServer.h"

namespace {
devserver::DevServer* running = nullptr;
void OnSignal(int) {
    if (running) running->server().stop();
}
}  // namespace

int main(int argc, char** argv) {
    devserver::Options options;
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
        } else {
            std::fprintf(stderr,
                         "usage: crashcar-devserver [--port N] [--host ADDRESS] [--remote-config FILE] "
                         "[--analytics-log FILE]\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    devserver::DevServer server(options);
    running = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("crashcar-devserver: http://%s:%d\n", options.host.c_str(), options.port);
    std::fflush(stdout);
    if (!server.Listen()) {
        std::fprintf(stderr, "crashcar-devserver: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    return 0;
}
