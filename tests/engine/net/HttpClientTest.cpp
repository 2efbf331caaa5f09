/*
 * Drives the HTTP client against a loopback server whose handlers answer, fail, redirect, send too
 * much or stall. Requests start with Send, and their callbacks run while the test either steps
 * frames of the runtime or blocks in WaitIdle. The fixture captures the trace throughout, so tests
 * can also check what was logged for a request. Blanking secrets in URLs is checked on its own,
 * with neither server nor runtime.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "tests/engine/net/LoopbackServer.h"

namespace {

using engine::net::HttpClient;
using engine::net::HttpRequest;
using engine::net::HttpResponse;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Trace::StartCapture();
        auto& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body + "|" + req.get_header_value("X-Test"), "application/json");
        });
        // Each answer points to the next number, /loop/0 to /loop/1 to /loop/2, so the client's
        // own redirect limit has to end the chase.
        s.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(4096, 'x'), "text/plain");
        });
        s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // Holds the answer back until TearDown sets the flag, with ten seconds as the upper
            // bound. The predicate also covers a flag set before the wait begins.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
            res.set_content("late", "text/plain");
        });
        server.Start();
    }
    void TearDown() override {
        {
            // Setting the flag under the mutex keeps the handler from missing the wake-up between
            // its check and its sleep. A handler still stalled here would hold up the server's
            // shutdown, which joins its thread.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        engine::Trace::StopCapture();
    }
    HttpResponse SendAndWait(HttpRequest request) {
        HttpResponse out;
        bool called = false;
        // The callback writes to locals by reference, so it must have run before this method
        // returns; the two expectations below check that.
        HttpClient::Send(std::move(request), [&](const HttpResponse& r) {
            out = r;
            called = true;
        });
        EXPECT_TRUE(HttpClient::WaitIdle(20));
        EXPECT_TRUE(called);
        return out;
    }
    std::vector<nlohmann::json> HttpLines() {
        std::vector<nlohmann::json> lines;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == "http") lines.push_back(l);
        return lines;
    }

    // Optional so that a test can destroy the runtime in the middle of a request.
    std::optional<engine::Runtime> runtime{std::in_place};
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Declared last and so destroyed first: its handlers use the mutex, condition variable and
    // flag above, which must outlive the server thread.
    net_test::LoopbackServer server;
};

TEST_F(HttpClientTest, AnswersArriveOnTheGameThreadAtAFrameStartAndAreTraced) {
    const auto gameThread = std::this_thread::get_id();
    std::atomic<bool> called = false;
    HttpRequest request;
    request.url = server.Url("/hello?user=7&api_key=s3cr3t");
    HttpClient::Send(request, [&](const HttpResponse& r) {
        EXPECT_EQ(std::this_thread::get_id(), gameThread);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "hi");
        EXPECT_EQ(r.contentType, "text/plain");
        called = true;
    });
    // Frames run while the request is under way; the callback comes from a frame start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int frames = 0;
    while (!called && std::chrono::steady_clock::now() < deadline) {
        runtime->Frame();
        ++frames;
    }
    // Had Send called back directly, the loop would not have run and the count would be zero.
    EXPECT_GT(frames, 0);
    ASSERT_TRUE(called);
    auto lines = HttpLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["method"], "GET");
    EXPECT_EQ(lines[0]["status"], 200);
    // The key's value is masked in the trace while the harmless user parameter stays readable.
    EXPECT_EQ(lines[0]["url"], server.Url("/hello?user=7&api_key=***"));
}

TEST_F(HttpClientTest, FailuresCarryTheStatusAndAReason) {
    struct Case {
        const char* name;
        HttpRequest request;
        long status;
        // The parts leave out a first letter, as in "edirect", so the match does not depend on its
        // capitalisation.
        const char* errorPart;  // empty: success
    };
    // The change is applied after the URL is set, so a case can replace the URL altogether, as the
    // last two do.
    auto make = [&](std::string path, auto change) {
        HttpRequest r;
        r.url = server.Url(path);
        change(r);
        return r;
    };
    // The status is that of the last answer received, even when the request fails: 302 once two
    // redirects are used up, 200 for the 4096-byte page that breaks the 1000-byte limit. It is 0
    // when no answer came at all.
    const Case cases[] = {
        {"404 fails", make("/missing", [](HttpRequest&) {}), 404, "404"},
        {"404 read as an answer", make("/missing", [](HttpRequest& r) { r.failOnError = false; }), 404, ""},
        {"redirect loop", make("/loop/0", [](HttpRequest& r) { r.maxRedirects = 2; }), 302, "edirect"},
        {"too large", make("/big", [](HttpRequest& r) { r.maxResponseBytes = 1000; }), 200, "larger than 1000"},
        {"stalled answer", make("/stall", [](HttpRequest& r) { r.totalTimeout = 0.3; }), 0, "timed out"},
        {"file refused", make("", [](HttpRequest& r) { r.url = "file:///etc/hostname"; }), 0, "rotocol"},
        {"nobody listening", make("", [](HttpRequest& r) { r.url = "http://127.0.0.1:1/x"; }), 0, "onnect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = SendAndWait(c.request);
        EXPECT_EQ(r.status, c.status);
        if (*c.errorPart) {
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
            // A failed request hands over no body, even though the 404 page has one; the same page
            // is delivered once failOnError is off.
            EXPECT_TRUE(r.body.empty());
        } else {
            EXPECT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.body, "not here");
        }
    }
    // Each request finishes before the next is sent, so trace lines follow the order of the table,
    // one per case; followed redirects add none.
    const auto lines = HttpLines();
    ASSERT_EQ(lines.size(), std::size(cases));
    EXPECT_EQ(lines[0]["status"], 404);
    EXPECT_TRUE(lines[0].contains("error"));
    EXPECT_FALSE(lines[1].contains("error"));
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    HttpRequest request;
    request.method = "POST";
    request.url = server.Url("/echo");
    request.body = R"({"a":1})";
    request.headers["X-Test"] = "yes";
    const auto r = SendAndWait(request);
    // The server joins body and header with a bar, so one comparison proves that both arrived.
    EXPECT_EQ(r.body, R"({"a":1}|yes)");
    EXPECT_EQ(HttpLines().at(0)["method"], "POST");
}

TEST_F(HttpClientTest, TearingTheRuntimeDownAbortsRunningRequestsWithoutCallingBack) {
    bool called = false;
    HttpRequest request;
    request.url = server.Url("/stall");
    HttpClient::Send(request, [&](const HttpResponse&) { called = true; });
    EXPECT_EQ(HttpClient::Pending(), 1u);
    const auto start = std::chrono::steady_clock::now();
    runtime.reset();  // must not wait for the stalled answer
    // The handler would hold the answer for ten seconds, so staying under five shows that teardown
    // did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(called);
}

TEST(HttpRedactUrl, BlanksSecretsAndUserInformation) {
    // The rows cover secret parameters among plain ones, a user and password before the host, an @
    // in the path that must survive, a dropped fragment, a port that is no password, and a secret
    // with an empty value, which is masked all the same.
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.test/a?b=1", "https://example.test/a?b=1"},
        {"https://example.test/a?token=abc&x=2&devKey=K", "https://example.test/a?token=***&x=2&devKey=***"},
        {"https://user:pw@example.test/a", "https://example.test/a"},
        {"https://example.test/p@th?Signature=zz#frag", "https://example.test/p@th?Signature=***"},
        {"http://127.0.0.1:8080/config", "http://127.0.0.1:8080/config"},
        {"https://example.test/?flag&password=", "https://example.test/?flag&password=***"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HttpClient::RedactUrl(in), out) << in;
}

}  // namespace
