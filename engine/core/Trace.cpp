/*
 * Builds one JSON line per event, stamped from the shared clock state, and hands it to observers,
 * the open file and the in-memory capture, whichever are in use. All of them hang off one
 * process-wide state guarded by a mutex. Write failures do not surface where they happen: the
 * first one is remembered and reported by Close, which also appends the totals gathered since
 * Open.
 */
#include "engine/core/Trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/Time.h"

namespace engine {
namespace {
struct TraceState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    std::string writeError;  // the first failed write of the open file
    bool capture = false;
    std::vector<nlohmann::json> captured;
    std::map<std::string, long, std::less<>> counts;
    long lines = 0;
    // Kept in the order they were added, which is also the order they are called in.
    std::vector<std::pair<int, Trace::Observer>> observers;
    int nextObserver = 0;
};
TraceState& state() {
    static TraceState s;
    return s;
}
// Expects the mutex to be held and the file to be open. Only the first error text is kept, since
// later failures tend to follow from it.
void WriteLine(TraceState& s, std::string text) {
    text.push_back('\n');
    if (std::fwrite(text.data(), 1, text.size(), s.file) != text.size() && s.writeError.empty())
        s.writeError = std::strerror(errno);
}

// Times are rounded to microseconds so that traces compare as text across runs.
double Round6(double v) { return static_cast<double>(static_cast<long long>(v * 1e6 + (v >= 0 ? 0.5 : -0.5))) / 1e6; }
}  // namespace

bool Trace::Open(const std::string& path, std::string* error) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A file still open from an earlier run is closed without a summary line.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "w");
    s.counts.clear();
    s.lines = 0;
    s.path = path;
    s.writeError.clear();
    if (!s.file) {
        if (error) *error = "cannot write trace file '" + path + "'";
        return false;
    }
    return true;
}

bool Trace::enabled() {
    auto& s = state();
    return s.file != nullptr || s.capture || !s.observers.empty();
}

int Trace::AddObserver(Observer observer) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and are not reused, so a stale id cannot remove a later observer.
    s.observers.emplace_back(++s.nextObserver, std::move(observer));
    return s.nextObserver;
}

void Trace::RemoveObserver(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.observers, [id](const auto& o) { return o.first == id; });
}

void Trace::Write(std::string_view type, nlohmann::json fields) {
    auto& s = state();
    // With nobody listening the line is neither built nor counted.
    if (!s.file && !s.capture && s.observers.empty()) return;
    const auto& t = detail::timeState();
    nlohmann::ordered_json line;
    line["frame"] = t.frameCount;
    line["real"] = Round6(t.realtime);
    line["game"] = Round6(t.inFixedStep ? t.fixedTime : t.time);
    line["type"] = type;
    // Anything but an object is dropped, and the line then carries just its four own keys.
    if (fields.is_object()) {
        // The line's own keys cannot be overwritten: a field named like one keeps a '_' suffix.
        for (auto& [k, v] : fields.items()) {
            const bool reserved = k == "frame" || k == "real" || k == "game" || k == "type";
            line[reserved ? k + "_" : k] = v;
        }
    }
    // Observers are copied under the lock and called after it is released, because the mutex is
    // not recursive: an observer may itself write a line or remove itself. One removed meanwhile
    // can still receive this line, and a line written by an observer lands in the file ahead of
    // this one.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [_, o] : s.observers) observers.push_back(o);
    }
    if (!observers.empty()) {
        nlohmann::json plain = nlohmann::json::parse(line.dump());
        for (auto& o : observers) o(plain);
    }
    std::lock_guard lock(s.mutex);
    s.counts[std::string(type)]++;
    s.lines++;
    if (s.file) {
        // Invalid UTF-8 becomes the replacement character here, where the default handler would
        // throw.
        WriteLine(s, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (s.capture) s.captured.push_back(nlohmann::json::parse(line.dump()));
}

bool Trace::Close(nlohmann::json summary, std::string* error) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    bool ok = true;
    if (s.file) {
        const auto& t = detail::timeState();
        nlohmann::ordered_json line;
        line["frame"] = t.frameCount;
        line["real"] = Round6(t.realtime);
        line["game"] = Round6(t.time);
        line["type"] = "summary";
        // Counts the lines before this one; the summary does not include itself.
        line["lines"] = s.lines;
        nlohmann::ordered_json counts = nlohmann::ordered_json::object();
        for (auto& [k, v] : s.counts) counts[k] = v;
        line["counts"] = counts;
        if (summary.is_object()) {
            // Unlike in Write, a field here replaces a key of the same name set above.
            for (auto& [k, v] : summary.items()) line[k] = v;
        }
        WriteLine(s, line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        // Lines are buffered: a full disk may show only now.
        if (std::fflush(s.file) != 0 && s.writeError.empty()) s.writeError = std::strerror(errno);
        // Closed even after a failed flush, so the handle is released either way.
        if (std::fclose(s.file) != 0 && s.writeError.empty()) s.writeError = std::strerror(errno);
        s.file = nullptr;
        if (!s.writeError.empty()) {
            ok = false;
            if (error) *error = "cannot write trace file '" + s.path + "': " + s.writeError;
        }
    }
    // Capturing ends here even when no file was open, in which case the result is true.
    s.captured.clear();
    s.capture = false;
    return ok;
}

void Trace::StartCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.capture = true;
    s.captured.clear();
}
// Refers to the live list: later writes append to it, and Close, StartCapture and StopCapture
// empty it, so copy what must outlast them.
const std::vector<nlohmann::json>& Trace::captured() { return state().captured; }
void Trace::StopCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.capture = false;
    s.captured.clear();
}

}  // namespace engine
