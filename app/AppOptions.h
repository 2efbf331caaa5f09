#pragma once
// The command line of `crashcar`.

#include <optional>
#include <string>
#include <vector>

namespace crashcar {

struct Screenshot {
    std::string file;
    double at = 0;  // real seconds
};

struct AppOptions {
    bool headless = false;
    std::string scene;
    std::optional<double> seconds;
    std::optional<int> frames;
    std::optional<int> seed;
    std::string dataDir;
    std::string inputFile;
    std::string recordFile;
    std::string replayFile;
    std::string traceFile;
    std::string contentDir;
    std::vector<Screenshot> screenshots;
    int width = 1280, height = 720;
    bool help = false;
};

// Parses argv; false with a one-line `error` for an unknown flag or a bad value.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
const char* UsageText();

}  // namespace crashcar
