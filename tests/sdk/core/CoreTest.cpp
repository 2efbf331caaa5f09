/*
 * Drives the start-up and shut-down of Core with four small services that append what happens to
 * them to one shared record. Static registrations make the services known along with their
 * ordering and failure options; each test then sets flags in the record, calls Core::Initialize,
 * advances the simulated runtime and compares the recorded calls with an expected sequence.
 * Because one service answers only after a second, a start-up that succeeds needs about 1.1
 * seconds of run time before its result can be checked. Tests whose start-up succeeds end it with
 * Core::Deinitialize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "sdk/core/Core.h"
#include "sdk/core/IRoutineHostService.h"
#include "sdk/core/RoutineHostService.h"
#include "sdk/logging/LoggerConfiguratorService.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/ThreadUtility.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Core;
using Lumenor::IRoutineHostService;
using Lumenor::ServiceRegistration;
using Lumenor::Utility::ClassRegistration;
using Lumenor::Utility::Type;

// Services of this test program; what they do is steered by `control`.
namespace coretest {
// Shared by the services and the tests. The fail flags must be set before Core::Initialize, since
// the services read them while they start.
struct Control {
    std::vector<std::string> calls;
    bool failB = false;
    bool failC = false;
    bool deinitializingSeen = false;
    std::function<void(bool)> pendingD;
};
Control control;

struct IAlpha {
    virtual ~IAlpha() = default;
    virtual std::string Hello() const = 0;
};
struct IBeta {
    virtual ~IBeta() = default;
};

// Base of the synchronous services. Each entry is the step plus the tag, so ServiceA yields "init
// A" and "deinit A".
struct Recorded : Lumenor::IService {
    virtual const char* Tag() const = 0;
    void Initialize() override { control.calls.push_back(std::string("init ") + Tag()); }
    void Deinitialize() override {
        control.calls.push_back(std::string("deinit ") + Tag());
        // Once true it stays true, so a single service that sees the shut-down in progress is
        // enough.
        control.deinitializingSeen = control.deinitializingSeen || Core::IsDeinitializing();
    }
};
struct ServiceA : Recorded, IAlpha {
    const char* Tag() const override { return "A"; }
    std::string Hello() const override { return "A says hello"; }
    void Initialize() override {
        Recorded::Initialize();
        // B comes first: it can already be found.
        if (!Core::GetService<IBeta>()) control.calls.push_back("A found no B");
    }
};
struct ServiceB : Recorded, IBeta {
    const char* Tag() const override { return "B"; }
    // The call is recorded before the throw, so a failed start still leaves "init B" in the
    // record.
    void Initialize() override {
        Recorded::Initialize();
        if (control.failB) throw std::runtime_error("B cannot start");
    }
};
struct ServiceC : Recorded {
    const char* Tag() const override { return "C"; }
    void Initialize() override {
        Recorded::Initialize();
        if (control.failC) throw std::runtime_error("C cannot start");
    }
};
// Answers later: a routine on the host waits one real second.
struct ServiceD : Lumenor::IAsyncService {
    void Initialize(std::function<void(bool)> callback) override {
        control.calls.push_back("init D");
        auto host = Core::GetService<IRoutineHostService>();
        // The callback goes in as a parameter, not a capture: parameters are kept in the
        // coroutine's frame, while the temporary lambda and its captures would be gone by the time
        // the wait ends.
        host->StartRoutine([](std::function<void(bool)> cb) -> engine::Routine {
            co_await engine::WaitForSecondsRealtime(1.0);
            cb(true);
        }(std::move(callback)));
    }
    // Answers at once, so the shut-down can finish inside Core::Deinitialize without another
    // frame.
    void Deinitialize(std::function<void()> callback) override {
        control.calls.push_back("deinit D");
        callback();
    }
};
}  // namespace coretest

using namespace coretest;
static const ClassRegistration<ServiceA, IAlpha> classA{"Tests.Core.A"};
static const ClassRegistration<ServiceB, IBeta> classB{"Tests.Core.B"};
static const ClassRegistration<ServiceC> classC{"Tests.Core.C"};
static const ClassRegistration<ServiceD> classD{"Tests.Core.D"};
// A is registered ahead of B but starts after it, because the order follows initializeAfter.
static const ServiceRegistration<ServiceA, IAlpha> serviceA{{.initializeAfter = {&Type::Of<IBeta>()}}};
static const ServiceRegistration<ServiceB, IBeta> serviceB{};
// With this option a throw from C ends the whole start-up; B lacks it, so its failure is only
// logged.
static const ServiceRegistration<ServiceC> serviceC{
    {.initialization = {.FailCoreInitializationOnServiceInitializationFail = true}}};
// D uses the host without checking the pointer, so the host must have started before it.
static const ServiceRegistration<ServiceD> serviceD{{.initializeAfter = {&Type::Of<IRoutineHostService>()}}};

namespace {

class CoreTest : public ::testing::Test {
protected:
    // The record is global and outlives each fixture; without this reset, flags and calls would
    // leak into the next test.
    void SetUp() override { control = Control{}; }
    engine::Runtime runtime;
    logtest::EngineLogCapture log;
};

TEST_F(CoreTest, ServicesStartInOrderAreFoundAndStopInReverse) {
    int succeeded = 0;
    std::optional<bool> completed;
    Core::InitializationSucceeded().Add([&] { ++succeeded; });
    Core::Initialize([&](bool ok) { completed = ok; });
    EXPECT_TRUE(Core::IsInitializing()) << "D answers a second later";
    EXPECT_FALSE(completed.has_value());
    runtime.RunFor(1.1);
    ASSERT_EQ(completed, std::optional<bool>(true));
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(Core::IsInitialized());
    // Other modules' services start too; the order among these is what is checked.
    const std::vector<std::string> expected{"Lumenor.RoutineHostService", "Tests.Core.C", "Lumenor.Assets.AssetsService",
                                            "Lumenor.FilteredLoggerConfigurator.LoggerConfiguratorService",
                                            "Lumenor.Privacy.ConsentService", "Tests.Core.B", "Tests.Core.A",
                                            "Tests.Core.D"};
    std::vector<std::string> order = Core::InitializationOrder();
    // Names outside the list are dropped and the rest keep their order. A listed service that
    // never started still fails the comparison, as its name would be lacking.
    std::erase_if(order, [&](const std::string& name) { return std::ranges::find(expected, name) == expected.end(); });
    EXPECT_EQ(order, expected);
    EXPECT_EQ(control.calls, (std::vector<std::string>{"init C", "init B", "init A", "init D"}));

    auto alpha = Core::GetService<IAlpha>();
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->Hello(), "A says hello");
    // The cast leads back to the ServiceA object, since the IAlpha part may sit at a different
    // address within it.
    EXPECT_EQ(Core::GetService<ServiceA>().get(), dynamic_cast<ServiceA*>(alpha.get()))
        << "one instance, two names";
    EXPECT_TRUE(Core::GetService<Lumenor::FilteredLoggerConfigurator::LoggerConfiguratorService>());
    EXPECT_FALSE(Core::GetService<Lumenor::IService>())
        << "only identifying interfaces and classes are names";
    EXPECT_TRUE(engine::GameObject::Find("core_RoutineHost"));

    int willDeinitialize = 0;
    Core::WillDeinitialize().Add([&] {
        // The count also bounds the recursion: a second announcement would raise it to 2 and fail
        // the check below instead of nesting without end.
        ++willDeinitialize;
        EXPECT_TRUE(Core::GetService<IAlpha>()) << "services are still there when told";
        EXPECT_TRUE(Core::IsDeinitializing()) << "the shut-down has begun when it is announced";
        // A listener that asks for the shut-down again is not told twice.
        if (willDeinitialize == 1) Core::Deinitialize();
    });
    // Drops the "init" entries so that only the shut-down is compared.
    control.calls.clear();
    Core::Deinitialize();
    EXPECT_EQ(willDeinitialize, 1);
    EXPECT_EQ(control.calls, (std::vector<std::string>{"deinit D", "deinit A", "deinit B", "deinit C"}));
    EXPECT_TRUE(control.deinitializingSeen);
    EXPECT_FALSE(Core::IsDeinitializing());
    EXPECT_FALSE(Core::IsInitialized());
    EXPECT_FALSE(Core::GetService<IAlpha>());
    runtime.Frame();
    EXPECT_FALSE(engine::GameObject::Find("core_RoutineHost"));
}

TEST_F(CoreTest, AFailingOrdinaryServiceIsLeftOut) {
    control.failB = true;
    Core::Initialize();
    runtime.RunFor(1.1);
    EXPECT_TRUE(Core::IsInitialized());
    EXPECT_FALSE(Core::GetService<IBeta>());
    EXPECT_TRUE(Core::GetService<IAlpha>());
    bool warned = false;
    // The text must match exactly, including the registered class name.
    for (auto& l : log.Take())
        warned =
            warned || l.text == "The service Tests.Core.B did not initialize; the SDK goes on without it.";
    EXPECT_TRUE(warned);
    control.calls.clear();
    Core::Deinitialize();
    // B is absent because a service whose Initialize threw is not deinitialized.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"deinit D", "deinit A", "deinit C"}));
}

TEST_F(CoreTest, ACriticalFailureStopsTheStartUp) {
    control.failC = true;
    int failed = 0, succeeded = 0;
    Core::InitializationFailed().Add([&] { ++failed; });
    Core::InitializationSucceeded().Add([&] { ++succeeded; });
    std::optional<bool> completed;
    Core::Initialize([&](bool ok) { completed = ok; });
    // No frame has run yet: C fails before D is reached, so the result arrives within the
    // Initialize call.
    EXPECT_EQ(completed, std::optional<bool>(false));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(succeeded, 0);
    EXPECT_FALSE(Core::IsInitialized());
    // B, A and D come later in the order and are never started, and C itself gets no "deinit C".
    EXPECT_EQ(control.calls, (std::vector<std::string>{"init C"}));
    EXPECT_FALSE(Core::GetService<IRoutineHostService>()) << "the host that started first was stopped again";
}

TEST_F(CoreTest, TheRoutineHostDeliversQueuedWorkOnTheNextFrameAndRunsRoutines) {
    Core::Initialize();
    runtime.RunFor(1.1);
    ASSERT_TRUE(Core::IsInitialized());
    EXPECT_TRUE(Lumenor::Utility::ThreadUtility::IsMainThread());

    int delivered = 0;
    int frameQueued = engine::Time::frameCount();
    // The join ensures the work is already queued when the count is checked, so the 0 shows that
    // it waits for a frame and not that the thread was slow.
    std::thread([&] { Lumenor::Utility::ThreadUtility::ExecuteOnMainThread([&] { ++delivered; }); }).join();
    EXPECT_EQ(delivered, 0);
    runtime.Frame();
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(engine::Time::frameCount(), frameQueued + 1);

    auto host = Core::GetService<IRoutineHostService>();
    double resumedAt = -1;
    host->StartRoutine([](double* at) -> engine::Routine {
        co_await engine::WaitForSecondsRealtime(0.5);
        *at = engine::Time::realtimeSinceStartupAsDouble();
    }(&resumedAt));
    double start = engine::Time::realtimeSinceStartupAsDouble();
    // 0.45 seconds falls short of the 0.5 wait; the further 0.1 brings the total to 0.55 and
    // passes it.
    runtime.RunFor(0.45);
    EXPECT_LT(resumedAt, 0);
    runtime.RunFor(0.1);
    // The small margin absorbs rounding. The upper bound allows a resume up to 1/30 second late,
    // about 0.533 in total.
    EXPECT_GE(resumedAt - start, 0.5 - 1e-9);
    EXPECT_LT(resumedAt - start, 0.5 + 1.0 / 30);
    Core::Deinitialize();
}

TEST_F(CoreTest, ErrorSwitchFollowsTheShippedDiagnosticsNode) {
    Core::Initialize();
    EXPECT_FALSE(Lumenor::Exceptions::throwExceptions()) << "the shipped configuration only reports";
    EXPECT_TRUE(Core::GetConfigNode("diagnostics"));
    // Lets D answer, so that the shut-down follows a completed start-up.
    runtime.RunFor(1.1);
    Core::Deinitialize();
}

}  // namespace
