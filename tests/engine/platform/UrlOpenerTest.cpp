// The URL opener: which addresses pass, that refused ones start nothing, that the opener gets
// the address as one argument of its own (no shell), and that every attempt is traced.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/UrlOpener.h"

using engine::UrlOpener;
namespace fs = std::filesystem;

namespace {

// Each address is asked twice, without and with the store scheme; the flag may change the answer
// only for a store page that names something after the scheme. Upper-case schemes pass, and a web
// address needs a host. The string with a NUL is built with an explicit length of 22, 21
// characters plus the NUL, since a plain literal would be cut before it. The long one exceeds
// MaxLength by its 21-character prefix.
TEST(UrlOpenerTest, OnlyWebAddressesAndAskedForStorePagesAreOpened) {
    struct Case {
        std::string url;
        bool web;    // allowed without the store scheme
        bool store;  // allowed with it
    } cases[] = {
        {"https://example.test/privacy", true, true},
        {"HTTP://example.test", true, true},
        {"https://user@example.test:8443/a?b=c#d", true, true},
        {"market://details?id=com.example.game", false, true},
        {"market://", false, false},
        {"https://", false, false},
        {"https:///path", false, false},
        {"https://:80/", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"mailto:someone@example.test", false, false},
        {"ftp://example.test", false, false},
        {"example.test", false, false},
        {"-https://example.test", false, false},
        {"https://example.test/a b", false, false},
        {"https://example.test/\nrm", false, false},
        {std::string("https://example.test/\0x", 22), false, false},
        {"https://example.test/" + std::string(UrlOpener::MaxLength, 'a'), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlOpener::IsAllowed(c.url), c.web) << c.url;
        EXPECT_EQ(UrlOpener::IsAllowed(c.url, true), c.store) << c.url;
    }
}

TEST(UrlOpenerTest, TheOpenerGetsTheAddressAsItsOwnArgumentAndRefusalsStartNothing) {
    engine::Runtime runtime;
    std::vector<std::vector<std::string>> launched;
    // Takes the place of starting a process: it keeps each argument list and reports success.
    UrlOpener::SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    engine::Trace::StartCapture();
    // Full of characters a shell would act on, and with a query, so one string checks both the
    // untouched argument and the shortened trace.
    const std::string tricky = "https://example.test/$(touch%20x);`id`|&'\"?token=secret";
    EXPECT_TRUE(UrlOpener::Open(tricky));
    EXPECT_FALSE(UrlOpener::Open("market://details?id=com.example"));
    EXPECT_TRUE(UrlOpener::Open("market://details?id=com.example", true));
    EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd", true));
    // Four attempts, two launches: a refused address does not reach the launcher.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", tricky}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "market://details?id=com.example"}));

    std::vector<nlohmann::json> lines;
    for (const auto& l : engine::Trace::captured())
        if (l["type"] == "open_url") lines.push_back(l);
    engine::Trace::StopCapture();
    // Refusals are traced as well, so there are four lines in call order: index 1 is the store
    // page without the flag, index 3 the file address.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["url"], "https://example.test/$(touch%20x);`id`|&'\"") << "no query in the trace";
    EXPECT_EQ(lines[0]["allowed"], true);
    EXPECT_EQ(lines[1]["allowed"], false);
    EXPECT_EQ(lines[1]["started"], false);
    EXPECT_EQ(lines[3]["url"], "file:///etc/passwd");

    // Also drops the lambda, which refers to the local launched and must not be called after this
    // test ends.
    UrlOpener::SetLauncher(nullptr);
    EXPECT_TRUE(UrlOpener::Open("https://example.test")) << "headless: accepted, nothing started";
}

TEST(UrlOpenerTest, SpawnPassesArgumentsUntouchedWithoutAShell) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("url-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path record = dir / "argv.txt";
    // This file appears only if something runs one of the touch commands placed in the address.
    fs::path marker = dir / "pwned";
    ::setenv("URL_OPENER_RECORD", record.c_str(), 1);
    const std::string url = "https://example.test/$(touch " + marker.string() + ");touch " + marker.string();
    int pid = 0;
    // The recorder finds its output path in the environment it inherits, so the variable has to be
    // set before this call.
    ASSERT_TRUE(UrlOpener::Spawn({ARGV_RECORDER, url, "second"}, &pid));
    int status = 0;
    // Waiting comes before reading: the recorder exits with 0 only after it has closed the file,
    // so the text is complete.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    // The recorder skips its own name and writes one argument per line, so an address split at its
    // spaces would show up as extra lines.
    EXPECT_EQ(text.str(), url + "\nsecond\n");
    EXPECT_FALSE(fs::exists(marker)) << "nothing in the address was run";
    // A program that can't be found must make Spawn itself return false, as must an empty argument
    // list.
    EXPECT_FALSE(UrlOpener::Spawn({"crashcar-no-such-program"}));
    EXPECT_FALSE(UrlOpener::Spawn({}));
    ::unsetenv("URL_OPENER_RECORD");
    fs::remove_all(dir);
}

}  // namespace
