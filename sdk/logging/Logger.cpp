#include "sdk/logging/Logger.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Freeing replaced snapshots. A thread that reads a snapshot first announces it in a hazard
// slot of its own, then checks that it is still the current one; a writer replaces the current
// snapshot and frees a replaced one only when no slot announces it. That is safe because of the
// order of the two sides: the reader stores its announcement before it reloads the current
// pointer, the writer swaps the pointer before it reads the slots, and a barrier sits between
// each store and the following load. Either the reader's reload sees the new snapshot (and it
// never uses the old one) or the writer's scan sees the announcement (and keeps the old one
// for a later scan). To keep logging cheap the reader's barrier is only a compiler barrier,
// and the writer makes it a full one on every running thread of the process with membarrier();
// where that call is not available, readers use a full fence themselves.
struct HazardSlots {
    // Nesting: an output may log while it is being called.
    static constexpr int kDepth = 4;
    std::atomic<const void*> hazards[kDepth] = {};
    std::atomic<bool> inUse{true};
    HazardSlots* next = nullptr;
};
// Every thread's slots; a thread that ends frees its slots for the next thread. They are never
// deleted (they are few: at most the number of threads that ever logged at once).
std::atomic<HazardSlots*> g_slots{nullptr};

HazardSlots* TakeSlots() {
    for (HazardSlots* s = g_slots.load(std::memory_order_acquire); s; s = s->next) {
        bool free = false;
        if (!s->inUse.load(std::memory_order_relaxed) &&
            s->inUse.compare_exchange_strong(free, true, std::memory_order_acquire))
            return s;
    }
    auto* s = new HazardSlots;
    s->next = g_slots.load(std::memory_order_relaxed);
    while (!g_slots.compare_exchange_weak(s->next, s, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return s;
}

// This thread's slots, taken on its first read; plain thread-locals keep the read path short.
thread_local HazardSlots* t_slots = nullptr;
thread_local int t_depth = 0;

// Hands the thread's slots back when the thread ends.
struct SlotsReturn {
    ~SlotsReturn() {
        if (t_slots) t_slots->inUse.store(false, std::memory_order_release);
        t_slots = nullptr;
    }
};

[[gnu::noinline]] HazardSlots* ThisThreadsSlotsSlowly() {
    thread_local SlotsReturn giveBack;
    (void)giveBack;
    t_slots = TakeSlots();
    return t_slots;
}

inline HazardSlots* ThisThreadsSlots() {
    HazardSlots* s = t_slots;
    return s ? s : ThisThreadsSlotsSlowly();
}

std::atomic<bool> g_processBarrier{false};

void EnableProcessBarrier() {
    static const bool enabled = [] {
        bool ok = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        g_processBarrier.store(ok, std::memory_order_release);
        return ok;
    }();
    (void)enabled;
}

// The reader's barrier between announcing a snapshot and reloading the current one.
inline void ReaderBarrier() {
    if (g_processBarrier.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The writer's barrier between swapping the current snapshot and reading the slots.
void WriterBarrier() {
    if (!g_processBarrier.load(std::memory_order_relaxed) ||
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace

// Announces the current snapshot for as long as it lives. Deeper than the slots go (an output
// that logs from inside its own Log, again and again), it holds the writers' lock instead.
class Logger::Reading {
public:
    [[gnu::always_inline]] explicit Reading(const Logger& logger) {
        const int depth = t_depth++;
        if (depth >= HazardSlots::kDepth) [[unlikely]] {
            lock_ = std::unique_lock(logger.writeMutex_);
            snapshot_ = logger.current_.load(std::memory_order_acquire);
            return;
        }
        slot_ = &ThisThreadsSlots()->hazards[depth];
        const Snapshot* seen = logger.current_.load(std::memory_order_acquire);
        for (;;) {
            slot_->store(seen, std::memory_order_relaxed);
            ReaderBarrier();
            const Snapshot* now = logger.current_.load(std::memory_order_acquire);
            if (now == seen) [[likely]]
                break;
            seen = now;
        }
        snapshot_ = seen;
    }
    [[gnu::always_inline]] ~Reading() {
        if (slot_) slot_->store(nullptr, std::memory_order_release);
        --t_depth;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    const Snapshot& operator*() const { return *snapshot_; }
    const Snapshot* operator->() const { return snapshot_; }

private:
    std::atomic<const void*>* slot_ = nullptr;
    const Snapshot* snapshot_ = nullptr;
    std::unique_lock<std::recursive_mutex> lock_;
};

Logger::Logger() {
    Start(DiscoverLoaders());
}

Logger::Logger(std::vector<LoaderPtr> loaders) {
    Start(std::move(loaders));
}

Logger::~Logger() {
    for (auto& e : loaders_) e.loader->LoggerOutputConfigChangedFrom().Remove(e.subscription);
    // Nobody may log through a logger that is being destroyed, so nothing reads these any more.
    for (const Snapshot* s : retired_) delete s;
    delete current_.load(std::memory_order_relaxed);
}

void Logger::Start(std::vector<LoaderPtr> loaders) {
    EnableProcessBarrier();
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
    result->announcesTypeFilter = config->AnnouncesTypeFilterChanges();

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

// The default configuration is chosen, as the configurations say at this moment, whenever the
// list changes.
void Logger::Publish(std::vector<std::shared_ptr<const OutputConfiguration>> list) {
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->list = std::move(list);
    snapshot->defaultConfiguration = builtIn_.get();
    for (std::size_t i = 0; i < snapshot->list.size() && i < Snapshot::kInPlace; ++i)
        snapshot->configs[i] = snapshot->list[i]->config.get();
    for (const auto& c : snapshot->list) {
        if (c->config->DisableBuiltInOutput()) {
            snapshot->defaultConfiguration = c.get();
            break;
        }
    }
    if (const Snapshot* old = current_.exchange(snapshot.release(), std::memory_order_acq_rel))
        retired_.push_back(old);
    // After the swap: a combined mask made from the old list no longer counts.
    ILoggerOutputConfig::TypeFilterChanged();
    FreeUnreadSnapshots();
}

// `version` was read before `snapshot` was taken, so a change announced after that read (or a
// list published after it) leaves the stored mask at an older version, where it is ignored.
void Logger::RefreshFastReject(const Snapshot& snapshot, std::uint32_t version) {
    if (static_cast<std::uint32_t>(fastReject_.load(std::memory_order_relaxed) >> 32) == version) return;
    std::uint32_t mask = 0;
    for (const auto& c : snapshot.list)
        mask |= c->announcesTypeFilter ? static_cast<std::uint32_t>(c->config->TypeFilter()) : 0xFFFFFFFFu;
    fastReject_.store(static_cast<std::uint64_t>(version) << 32 | mask, std::memory_order_release);
}

void Logger::FreeUnreadSnapshots() {
    if (retired_.empty()) return;
    WriterBarrier();
    std::vector<const void*> read;
    for (HazardSlots* s = g_slots.load(std::memory_order_acquire); s; s = s->next) {
        for (auto& h : s->hazards) {
            if (const void* p = h.load(std::memory_order_acquire)) read.push_back(p);
        }
    }
    std::erase_if(retired_, [&](const Snapshot* old) {
        if (std::find(read.begin(), read.end(), old) != read.end()) return false;
        delete old;
        return true;
    });
}

void Logger::AddConfig(ConfigPtr config) {
    if (!config) return;
    std::lock_guard lock(writeMutex_);
    auto list = current_.load(std::memory_order_acquire)->list;
    auto added = ProcessConfig(config, list);
    if (!added) return;
    if (config->DisableBuiltInOutput()) std::erase(list, builtIn_);
    list.push_back(std::move(added));
    Publish(std::move(list));
}

void Logger::RemoveConfig(const ConfigPtr& config) {
    if (!config) return;
    std::lock_guard lock(writeMutex_);
    auto list = current_.load(std::memory_order_acquire)->list;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->config == config; });
    if (it == list.end()) return;
    bool disabledBuiltIn = config->DisableBuiltInOutput();
    list.erase(it);
    if (disabledBuiltIn && std::find(list.begin(), list.end(), builtIn_) == list.end() &&
        std::none_of(list.begin(), list.end(), [](const auto& c) { return c->config->DisableBuiltInOutput(); }))
        list.push_back(builtIn_);
    Publish(std::move(list));
}

std::vector<std::shared_ptr<const OutputConfiguration>> Logger::outputConfigurations() const {
    Reading s(*this);
    return s->list;
}

std::shared_ptr<const OutputConfiguration> Logger::DefaultOutputConfiguration() const {
    Reading s(*this);
    for (const auto& c : s->list)
        if (c.get() == s->defaultConfiguration) return c;
    return builtIn_;
}

bool Logger::Accepts(const OutputConfiguration* configuration, std::uint32_t priority, Severity severity,
                     Categories& categories, const std::source_location* caller) const {
    if (!configuration) return true;
    // The mask as the configuration has it now: a changed filter applies from the next message.
    if ((severity & configuration->config->TypeFilter()) == 0) return false;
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
    Reading s(*this);
    return Accepts(s->defaultConfiguration, priority, severity, categories, &caller);
}

bool Logger::CanDisplayLog(const ILoggerOutputConfig* outputConfig, std::uint32_t priority, Severity severity,
                           Categories& categories, const std::source_location& caller) const {
    Reading s(*this);
    const OutputConfiguration* found = nullptr;
    for (const auto& c : s->list)
        if (c->config.get() == outputConfig) found = c.get();
    return Accepts(found, priority, severity, categories, &caller);
}

void Logger::Dispatch(const Text& text, std::uint32_t priority, Severity severity,
                      const engine::Object* context, bool withContext, const std::source_location* caller) {
    // The callers have tried the combined mask; when it was out of date (or lets everything
    // through), each configuration is asked. The version is read before the snapshot is taken.
    const std::uint32_t version = ILoggerOutputConfig::TypeFilterVersion();
    Reading s(*this);
    RefreshFastReject(*s, version);
    const std::size_t count = s->list.size();
    std::size_t first = 0;
    while (first < count && first < Snapshot::kInPlace && (severity & s->configs[first]->TypeFilter()) == 0)
        ++first;
    while (first < count && (severity & s->list[first]->config->TypeFilter()) == 0) ++first;
    if (first == count) return;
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
    for (std::size_t i = first; i < s->list.size(); ++i) {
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

static const Utility::InterfaceRegistration<ILoggerOutputConfigLoader> loaderInterface{
    "Lumenor.FilteredLogger.ILoggerOutputConfigLoader"};
static const Utility::InterfaceRegistration<ILoggerOutputConfig> configInterface{
    "Lumenor.FilteredLogger.ILoggerOutputConfig"};
static const Utility::InterfaceRegistration<ILoggerOutput> outputInterface{
    "Lumenor.FilteredLogger.ILoggerOutput"};

}  // namespace Lumenor::FilteredLogger
