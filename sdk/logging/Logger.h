#pragma once
// The process-wide filtered logger behind the Log facade. It hands each message to every
// registered output whose configuration accepts it: first by the output's severity mask, then
// by the most specific category rule that matches the message's categories. Message text is
// made only for outputs that accept it.
//
// Thread safety: any thread may log. Dispatch takes no lock: it reads an immutable snapshot of
// the registered outputs, published atomically by AddConfig/RemoveConfig (which are serialised
// among themselves). A reader announces the snapshot it reads in a slot of its thread; a replaced
// snapshot (and with it a removed configuration) is freed once no slot names it (Logger.cpp
// says why that is safe), so memory stays flat however often outputs come and go.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/logging/Categories.h"
#include "sdk/logging/CategoryConfig.h"
#include "sdk/logging/ILoggerOutput.h"
#include "sdk/logging/ILoggerOutputConfig.h"
#include "sdk/logging/ILoggerOutputConfigLoader.h"
#include "sdk/logging/MessageArgs.h"

namespace Lumenor::FilteredLogger {

// A callable returning the message text, referred to (not copied) for the length of one call.
class MessageBuilder {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, MessageBuilder> && std::is_invocable_v<const F&>)
        MessageBuilder(const F& f)
        : target_(&f),
          call_([](const void* t) -> std::string { return std::string((*static_cast<const F*>(t))()); }) {}
    std::string operator()() const { return call_(target_); }

private:
    const void* target_;
    std::string (*call_)(const void*);
};

// One registered output.
struct OutputConfiguration {
    std::shared_ptr<ILoggerOutputConfig> config;  // compared by identity
    std::shared_ptr<ILoggerOutput> output;
    std::vector<CategoryConfig> sortedCategories;  // most specific first, no duplicates
    bool announcesTypeFilter = false;              // config->AnnouncesTypeFilterChanges(), asked once

    // Position of each category name in sortedCategories.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> ruleIndex;
};

class Logger {
public:
    using ConfigPtr = std::shared_ptr<ILoggerOutputConfig>;
    using LoaderPtr = std::shared_ptr<ILoggerOutputConfigLoader>;

    // Discovers the program's configuration loaders (every registered class implementing
    // ILoggerOutputConfigLoader) and loads their configurations.
    Logger();
    // With the given loaders instead of discovery.
    explicit Logger(std::vector<LoaderPtr> loaders);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string logClassName = "Lumenor.Log";
    const std::string loggerClassName = "Lumenor.FilteredLogger.Logger";

    void AddConfig(ConfigPtr config);
    void RemoveConfig(const ConfigPtr& config);

    bool AutogenerateCategories() const { return autogenerateCategories_.load(std::memory_order_relaxed); }
    void SetAutogenerateCategories(bool value) {
        autogenerateCategories_.store(value, std::memory_order_relaxed);
    }

    // Acceptance against DefaultOutputConfiguration. `categories` is read and, when generated
    // from `caller`, filled.
    bool CanDisplayLog(std::uint32_t priority, Severity severity, Categories& categories,
                       const std::source_location& caller = std::source_location::current()) const;
    // Acceptance against the registered configuration made from `outputConfig` (accepted when
    // none is registered).
    bool CanDisplayLog(const ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                       Categories& categories,
                       const std::source_location& caller = std::source_location::current()) const;

    // Most messages are rejected by every output's mask: the combined mask settles that here,
    // before any call, whenever it is up to date.
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const engine::Object* context,
             const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::View, message}, priority, severity, context, true, &caller);
    }
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::View, message}, priority, severity, nullptr, false, &caller);
    }
    void Log(MessageBuilder messageBuilder, std::uint32_t priority, Severity severity,
             const engine::Object* context,
             const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::Builder, {}, &messageBuilder}, priority, severity, context, true, &caller);
    }
    void Log(MessageBuilder messageBuilder, std::uint32_t priority, Severity severity,
             const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::Builder, {}, &messageBuilder}, priority, severity, nullptr, false, &caller);
    }
    void LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                   const engine::Object* context,
                   const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::Args, {}, nullptr, &messageArgs}, priority, severity, context, true, &caller);
    }
    void LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                   const std::source_location& caller = std::source_location::current()) {
        if (!RejectedByEveryMask(severity))
            Dispatch({TextKind::Args, {}, nullptr, &messageArgs}, priority, severity, nullptr, false,
                     &caller);
    }

    // Inspection (tests, tools): the registered outputs in dispatch order.
    std::vector<std::shared_ptr<const OutputConfiguration>> outputConfigurations() const;
    std::shared_ptr<const OutputConfiguration> builtInOutputConfiguration() const { return builtIn_; }
    std::shared_ptr<const OutputConfiguration> DefaultOutputConfiguration() const;

private:
    struct Snapshot {
        std::vector<std::shared_ptr<const OutputConfiguration>> list;
        const OutputConfiguration* defaultConfiguration = nullptr;
        // The first configurations again, held in place: most messages are rejected by every
        // mask, and this is all such a message reads.
        static constexpr std::size_t kInPlace = 4;
        const ILoggerOutputConfig* configs[kInPlace] = {};
    };
    class Reading;  // keeps the current snapshot from being freed while it is read
    enum class TextKind { View, Builder, Args };
    struct Text {
        TextKind kind;
        std::string_view view;
        const MessageBuilder* builder = nullptr;
        const MessageArgs* args = nullptr;
    };

    void Start(std::vector<LoaderPtr> loaders);
    std::shared_ptr<OutputConfiguration> ProcessConfig(
        const ConfigPtr& config, const std::vector<std::shared_ptr<const OutputConfiguration>>& list);
    void Publish(std::vector<std::shared_ptr<const OutputConfiguration>> list);
    bool Accepts(const OutputConfiguration* configuration, std::uint32_t priority, Severity severity,
                 Categories& categories, const std::source_location* caller) const;
    void Dispatch(const Text& text, std::uint32_t priority, Severity severity, const engine::Object* context,
                  bool withContext, const std::source_location* caller);
    void OnLoaderConfigChanged(ConfigPtr newConfig, ConfigPtr oldConfig);
    // The logger's own messages (about its configuration).
    void Warn(MessageBuilder builder);

    // Rejects at once what every mask rejects: the union of the registered masks (every bit
    // while a configuration does not announce its changes) in the low half, and in the high
    // half the TypeFilterVersion() it was made at; it counts only at that version.
    std::atomic<std::uint64_t> fastReject_{0xFFFFFFFFu};
    void RefreshFastReject(const Snapshot& snapshot, std::uint32_t version);
    bool RejectedByEveryMask(Severity severity) const {
        const std::uint32_t version = ILoggerOutputConfig::TypeFilterVersion();
        const std::uint64_t fast = fastReject_.load(std::memory_order_acquire);
        return (static_cast<std::uint32_t>(fast) & static_cast<std::uint32_t>(severity)) == 0 &&
               static_cast<std::uint32_t>(fast >> 32) == version;
    }

    std::shared_ptr<OutputConfiguration> builtIn_;
    std::atomic<const Snapshot*> current_{nullptr};
    std::vector<const Snapshot*> retired_;  // replaced, and perhaps still read by a dispatch
    void FreeUnreadSnapshots();
    mutable std::recursive_mutex writeMutex_;
    std::atomic<bool> autogenerateCategories_{false};
    struct LoaderEntry {
        LoaderPtr loader;
        engine::Subscription subscription;
    };
    std::vector<LoaderEntry> loaders_;
};

}  // namespace Lumenor::FilteredLogger
