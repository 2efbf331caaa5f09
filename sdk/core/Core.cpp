/*
 * Runs the start and shut-down of the registered services as a chain driven by their answers.
 * Initialize sorts the registrations, creates the services, then InitializeNext starts one and
 * OnInitialized takes its answer and moves to the next, until Finish reports the result. An
 * asynchronous service may hold the chain across frames, so each answer carries the generation of
 * its run and is dropped once that has changed. The state is shared by all steps without locks,
 * which is why answers must come on the main thread.
 */
#include "sdk/core/Core.h"

#include <algorithm>

#include "sdk/logging/Log.h"
#include "sdk/utility/Application.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/ThreadUtility.h"

namespace Lumenor {
namespace {

// Live entries point into this vector, and growth moves its elements, so registrations have to be
// complete before the core starts.
std::vector<Core::Registration>& Registrations() {
    static auto* registrations = new std::vector<Core::Registration>();
    return *registrations;
}

// A created service. `initialized` is set only after it reported success; look-ups and shut-down
// pass over it otherwise.
struct Live {
    const Core::Registration* registration;
    Core::Instance instance;
    bool initialized = false;
};

struct State {
    bool initialized = false, initializing = false, deinitializing = false;
    std::vector<Live> services;  // in initialization order
    std::size_t next = 0;
    std::shared_ptr<Configuration::SdkConfiguration> configuration;
    std::vector<std::string> order;
    std::function<void(bool)> completed;
    // Bumped by every start and shut-down, so that a late answer of an earlier run is ignored.
    unsigned generation = 0;
};
State g_state;

struct Events {
    engine::Event<> succeeded, failed, willDeinitialize;
};
Events& events() {
    static Events e;
    return e;
}

bool Names(const Core::Registration& r, const Utility::Type* type) {
    if (r.type == type) return true;
    return std::find(r.identifyingTypes.begin(), r.identifyingTypes.end(), type) != r.identifyingTypes.end();
}

// The registrations in the order to initialize them.
std::vector<const Core::Registration*> Ordered() {
    std::vector<const Core::Registration*> pending;
    for (const auto& r : Registrations()) pending.push_back(&r);
    // Sorting by failure rule and then name makes the order independent of the order in which
    // static registrations ran.
    std::sort(pending.begin(), pending.end(), [](const auto* a, const auto* b) {
        bool ca = a->options.initialization.FailCoreInitializationOnServiceInitializationFail;
        bool cb = b->options.initialization.FailCoreInitializationOnServiceInitializationFail;
        if (ca != cb) return ca;
        return a->type->FullName() < b->type->FullName();
    });
    std::vector<const Core::Registration*> ordered;
    // Only services still pending hold others back, so a dependency that nothing registered is
    // ignored, as is one a service has on itself.
    auto waitsFor = [&](const Core::Registration* r) {
        for (const Utility::Type* after : r->options.initializeAfter)
            for (const auto* other : pending)
                if (other != r && Names(*other, after)) return true;
        return false;
    };
    // Each round searches from the front again. If C fails the core and waits for B, the sorted
    // list C, A, B comes out as A, B, C: C is passed over twice and goes once B is placed.
    while (!pending.empty()) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](const auto* r) { return !waitsFor(r); });
        if (it == pending.end()) {
            std::string names;
            for (const auto* r : pending) names += (names.empty() ? "" : ", ") + r->type->FullName();
            Log::ErrorFormat("Core services wait for each other in a circle ({0}); they start in name order.",
                             names);
            // Forcing out just the first pending service breaks the circle; the rest go back to
            // the normal search.
            it = pending.begin();
        }
        ordered.push_back(*it);
        pending.erase(it);
    }
    return ordered;
}

void Finish(bool success) {
    g_state.initializing = false;
    g_state.initialized = success;
    // The callback is moved out and the flags are set before anyone is told, so a listener may
    // start the core again without its new callback being lost or mixed up with this one.
    auto completed = std::move(g_state.completed);
    g_state.completed = {};
    if (success)
        events().succeeded.Invoke();
    else
        events().failed.Invoke();
    if (completed) completed(success);
}

void DeinitializeFrom(std::size_t count, unsigned generation, std::function<void()> done);
void InitializeNext(unsigned generation);

// Handles one service's answer.
void OnInitialized(unsigned generation, std::size_t index, bool success) {
    // A shut-down changes the generation; a failed start does not, but it empties the list, so the
    // index check drops answers that come after it.
    if (generation != g_state.generation || index >= g_state.services.size()) return;
    Live& live = g_state.services[index];
    const auto& r = *live.registration;
    if (success) {
        // Marked before the next service starts, so that one can already find this service through
        // GetService.
        live.initialized = true;
        g_state.order.push_back(r.type->FullName());
    } else if (r.options.initialization.FailCoreInitializationOnServiceInitializationFail) {
        Log::ErrorFormat("Core initialization failed: the service {0} did not initialize.",
                         r.type->FullName());
        // Passing `index` leaves out the failing service: if number 2 fails, 1 and then 0 are
        // deinitialized. The list is emptied before Finish so that listeners find no leftover
        // services.
        DeinitializeFrom(index, generation, [] {
            g_state.services.clear();
            Exceptions::Deinitialize();
            Finish(false);
        });
        return;
    } else {
        Log::WarningFormat("The service {0} did not initialize; the SDK goes on without it.",
                           r.type->FullName());
    }
    g_state.next = index + 1;
    InitializeNext(generation);
}

void InitializeNext(unsigned generation) {
    if (generation != g_state.generation) return;
    // Reached when the last service has answered, and at once when there are none, which counts as
    // success.
    if (g_state.next >= g_state.services.size()) {
        Finish(true);
        return;
    }
    std::size_t index = g_state.next;
    Live& live = g_state.services[index];
    // The service may shut the core down from inside its Initialize: keep what is needed.
    const std::string name = live.registration->type->FullName();
    IService* service = live.instance.service;
    if (IAsyncService* asyncService = live.instance.asyncService) {
        // The answer may come now or later; only the first counts.
        auto answered = std::make_shared<bool>(false);
        try {
            asyncService->Initialize([generation, index, answered](bool success) {
                if (std::exchange(*answered, true)) return;
                OnInitialized(generation, index, success);
            });
        } catch (const std::exception& e) {
            Log::ErrorFormat("The service {0} failed to initialize:\n{1}", name, e.what());
            // A throw counts as failure only if no answer came before it. Setting the flag here
            // also silences a callback the service might still call later.
            if (!std::exchange(*answered, true)) OnInitialized(generation, index, false);
        }
        // The chain goes on from the callback, so Core::Initialize can return while the core is
        // still initializing.
        return;
    }
    bool success = true;
    try {
        service->Initialize();
    } catch (const std::exception& e) {
        Log::ErrorFormat("The service {0} failed to initialize:\n{1}", name, e.what());
        success = false;
    } catch (...) {
        // There is no message to log for such an exception; OnInitialized still logs the service's
        // name.
        success = false;
    }
    OnInitialized(generation, index, success);
}

// Deinitializes the initialized services among the first `count`, last first, then `done`.
void DeinitializeFrom(std::size_t count, unsigned generation, std::function<void()> done) {
    // The index is tested before it is lowered, so a count of 3 visits 2, 1, 0 and a count of 0
    // visits nothing, without the unsigned value wrapping.
    for (std::size_t i = count; i-- > 0;) {
        Live& live = g_state.services[i];
        if (!live.initialized) continue;
        // Cleared before the call, so the service can no longer be looked up while it shuts down
        // and is not deinitialized twice.
        live.initialized = false;
        try {
            if (live.instance.asyncService) {
                // Shut-down does not wait across frames: the next service goes on at once, and
                // the answer only matters to the service itself.
                live.instance.asyncService->Deinitialize([] {});
            } else {
                live.instance.service->Deinitialize();
            }
        } catch (const std::exception& e) {
            Log::ErrorFormat("The service {0} failed to deinitialize:\n{1}",
                             live.registration->type->FullName(), e.what());
        }
    }
    (void)generation;
    // Runs before this function returns, even if an asynchronous service is still finishing.
    done();
}

}  // namespace

engine::ClassState Core::resetStatics{[] {
    // A torn-down runtime takes its scene objects with it; the services go without being
    // called, as their objects are already gone.
    unsigned generation = g_state.generation + 1;
    g_state = State{};
    // The count carries on across the reset. Starting again from 0 would let a later run reach the
    // same number as an old one and accept its late answers.
    g_state.generation = generation;
    events().succeeded.Clear();
    events().failed.Clear();
    events().willDeinitialize.Clear();
}};

void Core::Register(Registration registration) {
    Registrations().push_back(std::move(registration));
}

void Core::Initialize(std::function<void(bool)> completed) {
    if (g_state.initialized || g_state.initializing) {
        Log::Warning("Core is already initialized.");
        // The second caller is told the current state at once: true when the core is running,
        // false while a start is still under way.
        if (completed) completed(g_state.initialized);
        return;
    }
    g_state.initializing = true;
    g_state.completed = std::move(completed);
    unsigned generation = ++g_state.generation;
    Utility::ThreadUtility::SetMainThreadId();
    Engine::Application::CacheRuntimeValues();
    g_state.configuration = Configuration::SdkConfiguration::Current();
    Exceptions::Initialize(g_state.configuration->GetNode("diagnostics").get());
    g_state.order.clear();
    g_state.services.clear();
    // All services are created before the first is initialized, so the list does not grow while
    // the chain holds references into it.
    for (const Registration* r : Ordered()) {
        try {
            g_state.services.push_back({r, r->create()});
        } catch (const std::exception& e) {
            Log::ErrorFormat("The service {0} could not be created:\n{1}", r->type->FullName(), e.what());
        }
    }
    g_state.next = 0;
    InitializeNext(generation);
}

void Core::Deinitialize() {
    if (!g_state.initialized && !g_state.initializing) return;
    if (g_state.deinitializing) return;
    // Set before the announcement: listeners see the shut-down under way, and one that asks for
    // it again is ignored instead of announcing it a second time.
    g_state.deinitializing = true;
    events().willDeinitialize.Invoke();
    // From here on, answers to an interrupted start are ignored.
    unsigned generation = ++g_state.generation;
    bool wasInitializing = g_state.initializing;
    g_state.initializing = false;
    DeinitializeFrom(g_state.services.size(), generation, [] {});
    g_state.services.clear();
    Exceptions::Deinitialize();
    g_state.initialized = false;
    g_state.deinitializing = false;
    // A start cut short reports false to its caller, but InitializationFailed is not raised. The
    // state is already reset, so the callback may start the core again.
    if (wasInitializing) {
        auto completed = std::move(g_state.completed);
        g_state.completed = {};
        if (completed) completed(false);
    }
}

bool Core::IsInitialized() {
    return g_state.initialized;
}
bool Core::IsInitializing() {
    return g_state.initializing;
}
bool Core::IsDeinitializing() {
    return g_state.deinitializing;
}

engine::Event<>& Core::InitializationSucceeded() {
    return events().succeeded;
}
engine::Event<>& Core::InitializationFailed() {
    return events().failed;
}
engine::Event<>& Core::WillDeinitialize() {
    return events().willDeinitialize;
}

std::shared_ptr<Configuration::SdkConfiguration> Core::Configuration() {
    // After a shut-down this is still the configuration of the last start.
    return g_state.configuration ? g_state.configuration : Configuration::SdkConfiguration::Current();
}

std::vector<std::string> Core::InitializationOrder() {
    // Services that failed are not listed, and the names stay after a shut-down until the next
    // start.
    return g_state.order;
}

std::shared_ptr<void> Core::Find(std::type_index type) {
    // If several services share an interface, the one initialized first is returned. Each pointer
    // was stored already cast to the type it is filed under, which makes the cast back in
    // GetService valid.
    for (const Live& live : g_state.services) {
        if (!live.initialized) continue;
        auto it = live.instance.as.find(type);
        if (it != live.instance.as.end()) return it->second;
    }
    return nullptr;
}

}  // namespace Lumenor
