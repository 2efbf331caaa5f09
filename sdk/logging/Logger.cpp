#include "sdk/logging/Logger.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "sdk/logging/DefaultOutputConfig.h"
#include "sdk/logging/EngineLogOutput.h"
#include "sdk/utility/Type.h"

namespace Lumenor::FilteredLogger {
namespace {

std::size_t Depth(std::string_view category) {
    return static_cast<std::size_t>(std::count(category.begin(), category.end(), '.')) + 1;
}

std::string ClassNameOf(const ILoggerOutputConfig& config) {
    if (const auto* t = Utility::Type::OfObject(typeid(config))) return t->FullName();
    return Utility::detail::DottedCppName(typeid(config).name());
}

std::vector<Logger::LoaderPtr> DiscoverLoaders() {
    const Utility::Type& loaderType = Utility::Type::Of<ILoggerOutputConfigLoader>();
    std::vector<const Utility::Type*> found;
    for (const Utility::Type* t : Utility::Type::All())
        if (t != &loaderType && !t->IsAbstract() && !t->IsInterface() && t->CanCreate() &&
            t->IsAssignableTo(loaderType))
            found.push_back(t);
    // Registration order depends on link order: name order keeps start-up the same every run.
    std::sort(found.begin(), found.end(),
              [](const auto* a, const auto* b) { return a->FullName() < b->FullName(); });
    std::vector<Logger::LoaderPtr> loaders;
    for (const Utility::Type* t : found)
        if (auto loader = t->CreateInstance<ILoggerOutputConfigLoader>())
            loaders.push_back(std::move(loader));
    return loaders;
}

}  // namespace

Logger::Logger() {
    Start(DiscoverLoaders());
}

Logger::Logger(std::vector<LoaderPtr> loaders) {
    Start(std::move(loaders));
}

Logger::~Logger() {
    for (auto& e : loaders_) e.loader->LoggerOutputConfigChangedFrom().Remove(e.subscription);
}

void Logger::Start(std::vector<LoaderPtr> loaders) {
    std::lock_guard lock(writeMutex_);
    builtIn_ = ProcessConfig(std::make_shared<DefaultOutputConfig>(), {});
    Publish({builtIn_});

    if (loaders.empty()) {
        SetAutogenerateCategories(true);
        return;
    }
    bool autogenerate = false;
    for (auto& loader : loaders) {
        LoaderEntry entry{loader, {}};
        entry.subscription =
            loader->LoggerOutputConfigChangedFrom().Add([this](ConfigPtr newConfig, ConfigPtr oldConfig) {
                OnLoaderConfigChanged(std::move(newConfig), std::move(oldConfig));
            });
        loaders_.push_back(std::move(entry));
        if (ConfigPtr config = loader->Load()) {
            AddConfig(config);
            autogenerate = autogenerate || loader->AutogenerateCategories();
        }
    }
    SetAutogenerateCategories(autogenerate);
}

void Logger::OnLoaderConfigChanged(ConfigPtr newConfig, ConfigPtr oldConfig) {
    std::lock_guard lock(writeMutex_);
    if (oldConfig) RemoveConfig(oldConfig);
    if (newConfig) AddConfig(newConfig);
    bool autogenerate = false;
    for (auto& e : loaders_) autogenerate = autogenerate || e.loader->AutogenerateCategories();
    SetAutogenerateCategories(autogenerate);
}

std::shared_ptr<OutputConfiguration> Logger::ProcessConfig(
    const ConfigPtr& config, const std::vector<std::shared_ptr<const OutputConfiguration>>& list) {
    for (const auto& registered : list) {
        if (registered->config == config) {
            Warn([] { return std::string("You are trying to load already loaded config."); });
            return nullptr;
        }
    }
    auto result = std::make_shared<OutputConfiguration>();
    result->config = config;
    result->typeFilter = config->TypeFilter();
    result->disableBuiltInOutput = config->DisableBuiltInOutput();

    // The output: shared with an earlier configuration of the same class, else a new one. A
    // class that is missing or cannot be created as an output falls back to the engine log, so
    // that the configuration's messages are not lost.
    const Utility::Type* outputType = config->OutputProviderType();
    const Utility::Type& engineLog = Utility::Type::Of<Output::EngineLogOutput>();
    const Utility::Type& outputInterface = Utility::Type::Of<ILoggerOutput>();
    if (!outputType || !outputType->CanCreate() || !outputType->IsAssignableTo(outputInterface)) {
        std::string configName = ClassNameOf(*config);
        std::string wanted = outputType ? outputType->FullName() : std::string("(none)");
        Warn([&] {
            return "Output config '" + configName + "' names the log output '" + wanted +
                   "', which is not a log output that can be created; " + engineLog.FullName() +
                   " is used instead.";
        });
        outputType = &engineLog;
    }
    for (const auto& registered : list) {
        const Utility::Type* other = registered->config->OutputProviderType();
        if (registered->output && (other == outputType || (!other && outputType == &engineLog))) {
            result->output = registered->output;
            break;
        }
    }
    if (!result->output) result->output = outputType->CreateInstance<ILoggerOutput>();
    if (!result->output) result->output = std::make_shared<Output::EngineLogOutput>();

    if (const std::vector<CategoryConfig>* categories = config->Categories()) {
        std::vector<CategoryConfig> sorted = *categories;
        std::stable_sort(sorted.begin(), sorted.end(), [](const CategoryConfig& a, const CategoryConfig& b) {
            return Depth(a.category) > Depth(b.category);
        });
        std::vector<std::string> duplicates;
        for (auto& rule : sorted) {
            auto [it, inserted] =
                result->ruleIndex.try_emplace(rule.category, result->sortedCategories.size());
            if (inserted) {
                result->sortedCategories.push_back(std::move(rule));
            } else if (std::find(duplicates.begin(), duplicates.end(), rule.category) == duplicates.end()) {
                duplicates.push_back(rule.category);
            }
        }
        if (!duplicates.empty()) {
            // Named in the order the names first appear among the sorted rules.
            std::sort(duplicates.begin(), duplicates.end(), [&](const std::string& a, const std::string& b) {
                return result->ruleIndex.find(a)->second < result->ruleIndex.find(b)->second;
            });
            std::string configName = ClassNameOf(*config);
            Warn([&] {
                std::string text = "Output config '" + configName + "' contains duplicate categories:\n";
                for (const auto& name : duplicates) text += name + "\n";
                text +=
                    "First found category will be used and duplicates will be removed. Remove duplicates "
                    "from "
                    "config to get rid of this warning.";
                return text;
            });
        }
    }
    return result;
}

void Logger::Publish(std::vector<std::shared_ptr<const OutputConfiguration>> list) {
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->list = std::move(list);
    snapshot->defaultConfiguration = builtIn_.get();
    for (const auto& c : snapshot->list) {
        if (c->disableBuiltInOutput) {
            snapshot->defaultConfiguration = c.get();
            break;
        }
    }
    for (const auto& c : snapshot->list) snapshot->anyTypeFilter |= c->typeFilter;
    current_.store(snapshot.get(), std::memory_order_release);
    snapshots_.push_back(std::move(snapshot));
}

void Logger::AddConfig(ConfigPtr config) {
    if (!config) return;
    std::lock_guard lock(writeMutex_);
    auto list = current_.load(std::memory_order_acquire)->list;
    auto added = ProcessConfig(config, list);
    if (!added) return;
    if (added->disableBuiltInOutput) std::erase(list, builtIn_);
    list.push_back(std::move(added));
    Publish(std::move(list));
}

void Logger::RemoveConfig(const ConfigPtr& config) {
    if (!config) return;
    std::lock_guard lock(writeMutex_);
    auto list = current_.load(std::memory_order_acquire)->list;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->config == config; });
    if (it == list.end()) return;
    bool disabledBuiltIn = (*it)->disableBuiltInOutput;
    list.erase(it);
    if (disabledBuiltIn &&
        std::none_of(list.begin(), list.end(), [](const auto& c) { return c->disableBuiltInOutput; }))
        list.push_back(builtIn_);
    Publish(std::move(list));
}

std::vector<std::shared_ptr<const OutputConfiguration>> Logger::outputConfigurations() const {
    return current_.load(std::memory_order_acquire)->list;
}

std::shared_ptr<const OutputConfiguration> Logger::DefaultOutputConfiguration() const {
    const Snapshot* s = current_.load(std::memory_order_acquire);
    for (const auto& c : s->list)
        if (c.get() == s->defaultConfiguration) return c;
    return builtIn_;
}

bool Logger::Accepts(const OutputConfiguration* configuration, std::uint32_t priority, Severity severity,
                     Categories& categories, const std::source_location* caller) const {
    if (!configuration) return true;
    if ((severity & configuration->typeFilter) == 0) return false;
    if (configuration->sortedCategories.empty()) return true;
    if (!categories.present()) {
        if (!AutogenerateCategories()) return true;
        if (caller) categories.Generate(*caller, logClassName, loggerClassName);
        if (!categories.present()) return true;
    }
    if (categories.size() == 0) return true;
    std::size_t best = configuration->sortedCategories.size();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        auto it = configuration->ruleIndex.find(categories[i]);
        if (it != configuration->ruleIndex.end() && it->second < best) best = it->second;
    }
    if (best == configuration->sortedCategories.size()) return true;
    const CategoryConfig& rule = configuration->sortedCategories[best];
    return (severity & rule.logTypeFilter) != 0 && priority >= rule.minimumPriority;
}

bool Logger::CanDisplayLog(std::uint32_t priority, Severity severity, Categories& categories,
                           const std::source_location& caller) const {
    const Snapshot* s = current_.load(std::memory_order_acquire);
    return Accepts(s->defaultConfiguration, priority, severity, categories, &caller);
}

bool Logger::CanDisplayLog(const ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                           Categories& categories, const std::source_location& caller) const {
    const Snapshot* s = current_.load(std::memory_order_acquire);
    const OutputConfiguration* found = nullptr;
    for (const auto& c : s->list)
        if (c->config.get() == outputConfig) found = c.get();
    return Accepts(found, priority, severity, categories, &caller);
}

void Logger::Dispatch(const Text& text, std::uint32_t priority, Severity severity,
                      const engine::Object* context, bool withContext, const std::source_location* caller) {
    const Snapshot* s = current_.load(std::memory_order_acquire);
    if ((severity & s->anyTypeFilter) == 0) return;
    Categories categories;
    // Formatted text goes into a buffer the thread reuses; an output that logs while it is
    // being called gets a fresh one.
    thread_local std::string reusable;
    thread_local int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } inDispatch;
    std::string local;
    std::string& buffer = depth == 1 ? reusable : local;
    for (std::size_t i = 0; i < s->list.size(); ++i) {
        const OutputConfiguration& c = *s->list[i];
        if (!Accepts(&c, priority, severity, categories, caller)) continue;
        std::string made;
        std::string_view message = text.view;
        if (text.kind == TextKind::Builder) {
            made = (*text.builder)();
            message = made;
        } else if (text.kind == TextKind::Args) {
            buffer.clear();
            text.args->AppendMessage(buffer);
            message = buffer;
        }
        try {
            if (withContext)
                c.output->Log(message, priority, severity, context);
            else
                c.output->Log(message, priority, severity);
        } catch (...) {
            // An output that fails loses its line; logging never fails its caller.
        }
    }
}

void Logger::Warn(MessageBuilder builder) {
    Text text{TextKind::Builder, {}, &builder, nullptr};
    Dispatch(text, DefaultPriority, Severity::Warning, nullptr, false, nullptr);
}

void Logger::Log(std::string_view message, std::uint32_t priority, Severity severity,
                 const engine::Object* context, const std::source_location& caller) {
    Dispatch({TextKind::View, message}, priority, severity, context, true, &caller);
}
void Logger::Log(std::string_view message, std::uint32_t priority, Severity severity,
                 const std::source_location& caller) {
    Dispatch({TextKind::View, message}, priority, severity, nullptr, false, &caller);
}
void Logger::Log(MessageBuilder messageBuilder, std::uint32_t priority, Severity severity,
                 const engine::Object* context, const std::source_location& caller) {
    Dispatch({TextKind::Builder, {}, &messageBuilder}, priority, severity, context, true, &caller);
}
void Logger::Log(MessageBuilder messageBuilder, std::uint32_t priority, Severity severity,
                 const std::source_location& caller) {
    Dispatch({TextKind::Builder, {}, &messageBuilder}, priority, severity, nullptr, false, &caller);
}
void Logger::LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                       const engine::Object* context, const std::source_location& caller) {
    Dispatch({TextKind::Args, {}, nullptr, &messageArgs}, priority, severity, context, true, &caller);
}
void Logger::LogFormat(const MessageArgs& messageArgs, std::uint32_t priority, Severity severity,
                       const std::source_location& caller) {
    Dispatch({TextKind::Args, {}, nullptr, &messageArgs}, priority, severity, nullptr, false, &caller);
}

static const Utility::InterfaceRegistration<ILoggerOutputConfigLoader> loaderInterface{
    "Lumenor.FilteredLogger.ILoggerOutputConfigLoader"};
static const Utility::InterfaceRegistration<ILoggerOutputConfig> configInterface{
    "Lumenor.FilteredLogger.ILoggerOutputConfig"};
static const Utility::InterfaceRegistration<ILoggerOutput> outputInterface{
    "Lumenor.FilteredLogger.ILoggerOutput"};

}  // namespace Lumenor::FilteredLogger
