#pragma once
// The run's trace: one JSON object per line for every event that tools and scenario tests
// check (hub events, state and time-scale changes, camera switches, screens, money, ads and
// SDK events, log lines). Each line carries the frame number and the real and game time of
// the moment it was written, so the same scene, seed and input give the same trace.

#include <nlohmann/json.hpp>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

namespace engine {

class Trace {
public:
    // Starts writing to `path` (replacing the file). Returns false with `error` set on failure.
    static bool Open(const std::string& path, std::string* error = nullptr);
    // Writes the summary line (`summary` plus line counts by type) and closes the file. False
    // with `error` set when any line of the run could not be written (a full disk, say).
    static bool Close(nlohmann::json summary = nlohmann::json::object(), std::string* error = nullptr);
    static bool enabled();

    // One line: {"frame":..,"real":..,"game":..,"type":type, ...fields}. Thread-safe. A field
    // named frame, real, game or type is written with a '_' suffix instead of replacing the key.
    static void Write(std::string_view type, nlohmann::json fields = nlohmann::json::object());

    // Observers of every line (e.g. the input script's "on" triggers), called on the writing
    // thread. While one is installed, lines are produced even without a file.
    using Observer = std::function<void(const nlohmann::json& line)>;
    static int AddObserver(Observer observer);
    static void RemoveObserver(int id);

    // Also keep lines in memory (tests read them back); cleared by Open/Close/StartCapture.
    static void StartCapture();
    static const std::vector<nlohmann::json>& captured();
    static void StopCapture();
};

}  // namespace engine
