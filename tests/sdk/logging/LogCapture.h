/*
 * Stands in for the parts around the logger so that tests can steer its input and read its output.
 * A TestLoader hands out a TestConfig, whose outputType names the output class the logger should
 * use, by default OutputA. What such outputs receive lands in lists shared per class, which tests
 * empty with Take. EngineLogCapture does the same for text that reaches the engine's own log.
 */
#pragma once
// Test helpers: an output that records what it receives, a configuration whose parts a test
// sets directly, and a capture of the engine log.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "sdk/logging/ILoggerOutput.h"
#include "sdk/logging/ILoggerOutputConfig.h"
#include "sdk/logging/ILoggerOutputConfigLoader.h"
#include "sdk/utility/Type.h"

namespace logtest {

// The text is a copy, since the message arrives as a view. The context is only a borrowed pointer.
// withContext records which overload was called, because the longer one may also be given a null
// context.
struct Line {
    std::string text;
    std::uint32_t priority;
    Lumenor::FilteredLogger::Severity severity;
    const engine::Object* context;
    bool withContext;
};

// Every instance of RecordingOutput<N> writes to the same list, so tests can read what the
// outputs the logger made received.
template <int N>
class RecordingOutput : public Lumenor::FilteredLogger::ILoggerOutput {
public:
    // Reads and empties the list under one lock, so a line logged meanwhile is kept for the next
    // Take.
    static std::vector<Line> Take() {
        std::lock_guard lock(mutex());
        return std::exchange(lines(), {});
    }
    // The lists outlive each test, so leftovers must be cleared before counting.
    static void Clear() { Take(); }
    void Log(std::string_view message, std::uint32_t priority, Lumenor::FilteredLogger::Severity severity,
             const engine::Object* context) override {
        std::lock_guard lock(mutex());
        lines().push_back({std::string(message), priority, severity, context, true});
    }
    void Log(std::string_view message, std::uint32_t priority,
             Lumenor::FilteredLogger::Severity severity) override {
        std::lock_guard lock(mutex());
        lines().push_back({std::string(message), priority, severity, nullptr, false});
    }

private:
    // Function-local statics exist once per N, which keeps the lines of OutputA and OutputB apart.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<Line>& lines() {
        static std::vector<Line> l;
        return l;
    }
};
using OutputA = RecordingOutput<1>;
using OutputB = RecordingOutput<2>;

class TestConfig : public Lumenor::FilteredLogger::ILoggerOutputConfig {
public:
    std::optional<std::vector<Lumenor::FilteredLogger::CategoryConfig>> categories;
    std::int32_t typeFilter = Lumenor::FilteredLogger::EverySeverity;
    const Lumenor::Utility::Type* outputType = &Lumenor::Utility::Type::Of<OutputA>();
    bool disableBuiltIn = false;
    bool announces = false;  // calls TypeFilterChanged() after changing typeFilter

    // Unset categories give null, while an empty list gives a pointer to an empty list. The
    // pointer refers to the member, so a test that replaces the list changes what is seen through
    // it.
    const std::vector<Lumenor::FilteredLogger::CategoryConfig>* Categories() override {
        return categories ? &*categories : nullptr;
    }
    std::int32_t TypeFilter() const override { return typeFilter; }
    const Lumenor::Utility::Type* OutputProviderType() const override { return outputType; }
    bool DisableBuiltInOutput() const override { return disableBuiltIn; }
    bool AnnouncesTypeFilterChanges() const override { return announces; }
};

// Assigning config notifies nobody: a test that wants a reload noticed must raise changed itself.
class TestLoader : public Lumenor::FilteredLogger::ILoggerOutputConfigLoader {
public:
    ConfigPtr config;
    bool autogenerate = false;
    engine::Event<ConfigPtr, ConfigPtr> changed;
    engine::Event<ConfigPtr, ConfigPtr>& LoggerOutputConfigChangedFrom() override { return changed; }
    bool AutogenerateCategories() const override { return autogenerate; }
    ConfigPtr Load() override { return config; }
};

// Lines written to the engine log while it lives (echo to stderr off).
class EngineLogCapture {
public:
    EngineLogCapture() {
        engine::Debug::SetEcho(false);
        // The handler holds this, so the capture has to stay in place until its destructor
        // unsubscribes. It locks because text may be logged from other threads.
        sub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType type, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({type, text});
        });
    }
    // Ends the subscription only. The echo stays off for whatever runs next.
    ~EngineLogCapture() { engine::Debug::logMessageReceived().Remove(sub_); }
    struct Entry {
        engine::LogType type;
        std::string text;
    };
    std::vector<Entry> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Entry> lines_;
    engine::Subscription sub_;
};

}  // namespace logtest
