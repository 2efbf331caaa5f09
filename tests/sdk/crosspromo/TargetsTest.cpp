// Impression and click targets against a local server (statuses, retries, redirects, a server
// that is away), the store link a click opens, and the service's walk over its targets in
// descending priority until one handles the event.

#include <atomic>

#include "engine/net/HttpClient.h"
#include "engine/platform/UrlOpener.h"
#include "sdk/crosspromo/Targets.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"
#include "tools/devserver/AssetsHandlers.h"

namespace cptest {
namespace {

// Tests what happens after an ad is shown or clicked, at two levels. The targets themselves run
// against a local HTTP server whose routes answer with chosen statuses, failures or redirects, and
// a replaced launcher records the addresses that would be opened. The service's walk over its
// targets is then tested with scripted targets that note the order in which they are asked.
// Request count and opened addresses are shared by the whole fixture, so tests with several cases
// reset what they compare.
class TargetsTest : public CrossPromoFixture {
protected:
    void SetUp() override {
        CrossPromoFixture::SetUp();
        // "/status/N" answers N; "/flaky/K" fails K times with 500, then answers 200;
        // "/redirect?to=URL" answers 302 to URL.
        server.server().Get(R"(/status/(\d+))", [this](const httplib::Request& r, httplib::Response& res) {
            // The server runs its handlers on its own threads while the test reads the count,
            // which is why the counter is atomic.
            ++requests;
            res.status = std::stoi(r.matches[1]);
        });
        server.server().Get(R"(/flaky/(\d+))", [this](const httplib::Request& r, httplib::Response& res) {
            // The old value of the counter is compared, so with K = 2 the requests seeing 0 and 1
            // get 500 and the one seeing 2 gets 200. This holds only if the counter is at 0 when
            // the case begins.
            res.status = requests++ < std::stoi(r.matches[1]) ? 500 : 200;
        });
        server.server().Get("/redirect", [this](const httplib::Request& r, httplib::Response& res) {
            ++requests;
            res.status = 302;
            res.set_header("Location", r.get_param_value("to"));
        });
        // The routes are registered before the server starts, so no request can arrive while they
        // are being added.
        ASSERT_TRUE(server.Start());
        // Stands in for the system's launcher, so no browser or store opens during a test. The
        // address is the second element of the command, and returning true reports a successful
        // launch.
        engine::UrlOpener::SetLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.at(1));
            return true;
        });
    }
    void TearDown() override {
        server.Stop();
        CrossPromoFixture::TearDown();
    }
    // Pumps frames until the task is done. If that takes too long, the failure is recorded and a
    // default value returned, because the result of an unfinished task must not be read.
    template <class T>
    T Await(Lumenor::Utility::Task<T> task) {
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
        return task.IsCompleted() ? task.Result() : T{};
    }
    DisplayedAdInfo Info(const std::string& impression, const std::string& click = "") {
        return DisplayedAdInfo{.placementIdentifier = "default", .promotedAppId = "com.example.app",
                               .clickTrackingUrl = click, .impressionTrackingUrl = impression};
    }

    devserver::LocalServer server;
    std::atomic<int> requests{0};
    std::vector<std::string> opened;
};

TEST_F(TargetsTest, AnImpressionIsTriedThreeTimesAtMost) {
    struct Case {
        const char* name;
        std::string path;  // empty: no tracking address
        bool handled;
        int requests;
        std::size_t warnings;
    };
    // Any 2xx status here counts as accepted, and 404 is retried just like 500. Each failed
    // attempt logs one warning, so "/flaky/2" makes three requests but only two warnings.
    const Case cases[] = {
        {"accepted", "/status/200", true, 1, 0},
        {"accepted with no content", "/status/204", true, 1, 0},
        {"failing every time", "/status/500", false, 3, 3},
        {"failing twice, then accepted", "/flaky/2", true, 3, 2},
        {"not found", "/status/404", false, 3, 3},
        {"no tracking address", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logtest::EngineLogCapture log;
        // The flaky route decides by this counter, so a count left over from the previous case
        // would change its answers as well as the comparison below.
        requests = 0;
        DefaultImpressionTarget target;
        const std::string url = c.path.empty() ? "" : server.url() + c.path;
        EXPECT_EQ(Await(target.ExecuteImpression(AdUnit::Interstitial, Info(url))), c.handled);
        EXPECT_EQ(requests.load(), c.requests);
        EXPECT_EQ(Count(log.Take(), "[cp] Can't execute impression request on attempt"), c.warnings);
    }
}

TEST_F(TargetsTest, AnImpressionToAServerThatIsAwayFailsAfterThreeAttempts) {
    logtest::EngineLogCapture log;
    DefaultImpressionTarget target;
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself fails
    // and no status ever arrives. The attempts must still be made and numbered 1 to 3.
    EXPECT_FALSE(Await(target.ExecuteImpression(AdUnit::Banner, Info("http://127.0.0.1:1/impression"))));
    const auto lines = log.Take();
    for (int attempt = 1; attempt <= 3; ++attempt)
        EXPECT_EQ(Count(lines, "on attempt " + std::to_string(attempt) + " of 3."), 1u);
}

TEST_F(TargetsTest, AClickOpensWhereTheTrackingAddressLeads) {
    struct Case {
        const char* name;
        std::string click;  // "$" is the server's address
        bool handled;
        std::vector<std::string> opened;
    };
    // The address contains "&", so it is encoded before going into the redirect's query.
    // Unencoded, "referrer" would be read as a separate parameter and be missing from the store
    // link.
    const std::string store = "https://play.google.com/store/apps/details?id=com.example.app&referrer=cp";
    // A failed click must leave the list of opened addresses empty, whether the address is
    // missing, has a refused scheme, cannot be reached or redirects to a refused scheme.
    const Case cases[] = {
        {"a redirect to the store's web page opens the store app", "$/redirect?to=" + httplib::detail::encode_query_param(store),
         true, {"market://details?id=com.example.app&referrer=cp"}},
        {"a redirect elsewhere opens that address", "$/redirect?to=https://example.org/promo", true,
         {"https://example.org/promo"}},
        {"an answer without redirect opens the tracking address", "$/status/200", true, {"$/status/200"}},
        {"no tracking address", "", false, {}},
        {"not a web address", "javascript:alert(1)", false, {}},
        {"the tracking server is away", "http://127.0.0.1:1/click", false, {}},
        {"a redirect to a refused scheme opens nothing", "$/redirect?to=file:///etc/passwd", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The server's port is not known when the table is written, so "$/status/200" becomes the
        // server's address followed by "/status/200". Texts without a leading "$" stay as they
        // are.
        auto expand = [&](std::string s) {
            if (s.starts_with("$")) s = server.url() + s.substr(1);
            return s;
        };
        RedirectAndOpenStoreClickTarget target;
        target.Initialize();
        EXPECT_EQ(Await(target.ExecuteClick(AdUnit::Interstitial, Info("", expand(c.click)))), c.handled);
        std::vector<std::string> expected;
        for (const auto& o : c.opened) expected.push_back(expand(o));
        // Comparing the whole list also catches an address that is opened twice.
        EXPECT_EQ(opened, expected);
    }
}

TEST_F(TargetsTest, TheDefaultClickTargetOpensTheTrackingAddressItself) {
    DefaultClickTarget target;
    EXPECT_FALSE(Await(target.ExecuteClick(AdUnit::Banner, Info(""))));
    // The launcher receives the tracking address unchanged, with no redirect resolved first as the
    // other click target does.
    EXPECT_TRUE(Await(target.ExecuteClick(AdUnit::Banner, Info("", "https://track.example/click?id=1"))));
    EXPECT_EQ(opened, std::vector<std::string>{"https://track.example/click?id=1"});
}

// A target answering as told, recording that it was asked.
template <class Interface>
class ScriptedTargetBase : public Interface {
public:
    // The list of asked priorities is not owned. It must outlive every call to Answer, and several
    // targets share it so that their order can be seen.
    ScriptedTargetBase(int priority, bool answer, bool throws, std::vector<int>* asked)
        : priority_(priority), answer_(answer), throws_(throws), asked_(asked) {}
    std::int32_t Priority() const override { return priority_; }
    void Initialize() override {}
    void Deinitialize() override {}
    // The priority is recorded before the throw, so a broken target still appears among those
    // asked. The exception leaves the call directly instead of arriving in a faulted task, and a
    // normal answer is a task that is already completed.
    Lumenor::Utility::Task<bool> Answer() {
        asked_->push_back(priority_);
        if (throws_) throw std::runtime_error("target broke");
        return Lumenor::Utility::Task<bool>::FromResult(answer_);
    }

private:
    int priority_;
    bool answer_, throws_;
    std::vector<int>* asked_;
};

// Left undefined, so only the two specialisations below can be used. They are needed because the
// two interfaces name their execute method differently.
template <class Interface>
class ScriptedTarget;

template <>
class ScriptedTarget<IImpressionTarget> : public ScriptedTargetBase<IImpressionTarget> {
public:
    using ScriptedTargetBase::ScriptedTargetBase;
    Lumenor::Utility::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo) override { return Answer(); }
};

template <>
class ScriptedTarget<IClickTarget> : public ScriptedTargetBase<IClickTarget> {
public:
    using ScriptedTargetBase::ScriptedTargetBase;
    Lumenor::Utility::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo) override { return Answer(); }
};

TEST_F(TargetsTest, TheServiceOffersEachEventToItsTargetsHighestPriorityFirstUntilOneHandlesIt) {
    struct TargetCase {
        int priority;
        bool answer, throws;
    };
    struct Case {
        const char* name;
        std::vector<TargetCase> targets;
        std::vector<int> asked;
        std::size_t noTarget, errors;
    };
    // Some cases list the lower priority first, so the expected order {10, 5} can only come from
    // sorting by priority and not from the order of the list.
    const Case cases[] = {
        {"the second handles it", {{5, true, false}, {10, false, false}}, {10, 5}, 0, 0},
        {"the first handles it", {{5, true, false}, {10, true, false}}, {10}, 0, 0},
        {"none handles it", {{5, false, false}, {10, false, false}}, {10, 5}, 1, 0},
        {"a throwing target is passed over", {{10, false, true}, {5, true, false}}, {10, 5}, 0, 1},
        {"no targets at all", {}, {}, 1, 0},
    };
    StartService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> askedImpression, askedClick;
        std::vector<std::shared_ptr<IImpressionTarget>> impressions;
        std::vector<std::shared_ptr<IClickTarget>> clicks;
        for (const auto& t : c.targets) {
            impressions.push_back(
                std::make_shared<ScriptedTarget<IImpressionTarget>>(t.priority, t.answer, t.throws, &askedImpression));
            clicks.push_back(std::make_shared<ScriptedTarget<IClickTarget>>(t.priority, t.answer, t.throws, &askedClick));
        }
        // Replaces the targets of the previous case, including those found at start-up, so only
        // the scripted ones are asked.
        service->SetTargets(impressions, clicks);
        logtest::EngineLogCapture log;
        service->ExecuteImpression(AdUnit::Interstitial, Info("x"));
        // The scripted answers are completed at once, so the click must be finished on return
        // without pumping. A throwing target must not fault this task: its error is logged and the
        // next target is asked.
        auto click = service->ExecuteClickAsync(AdUnit::Interstitial, Info("x"));
        EXPECT_TRUE(click.IsCompleted());
        EXPECT_FALSE(click.IsFaulted());
        EXPECT_EQ(askedImpression, c.asked);
        EXPECT_EQ(askedClick, c.asked);
        const auto lines = log.Take();
        // A missing handler is reported once per event, both when all targets decline and when
        // there are none.
        EXPECT_EQ(Count(lines, "[cp] Could not find suitable target for impression!"), c.noTarget);
        EXPECT_EQ(Count(lines, "[cp] Could not find suitable target for invoking click!"), c.noTarget);
        EXPECT_EQ(Count(lines, "[cp] Error when processing impression."), c.errors);
        EXPECT_EQ(Count(lines, "[cp] Error when processing click."), c.errors);
    }
}

TEST_F(TargetsTest, TheServiceFindsTheProgramsTargetsInPriorityOrder) {
    StartService();
    std::vector<int> clickPriorities, impressionPriorities;
    for (const auto& t : service->ClickTargets()) clickPriorities.push_back(t->Priority());
    for (const auto& t : service->ImpressionTargets()) impressionPriorities.push_back(t->Priority());
    // The target with priority -1000 comes last and is asked only when the one with 80 has not
    // handled the click.
    EXPECT_EQ(clickPriorities, (std::vector<int>{80, -1000}));
    EXPECT_EQ(impressionPriorities, std::vector<int>{0});
}

}  // namespace
}  // namespace cptest
