/*
 * Vets an address, hands it to a launcher or a spawned xdg-open, and traces the outcome. Open asks
 * IsAllowed first, so a refused address reaches neither path but is still logged and traced. The
 * launcher is static state shared by all callers, and a ClassState callback sets it back to null.
 */
#include "engine/platform/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

extern char** environ;

namespace engine {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The address as the trace shows it: without query and fragment, which may carry tokens.
std::string WithoutQuery(std::string_view url) {
    return std::string(url.substr(0, std::min(url.find('?'), url.find('#'))));
}

}  // namespace

ClassState UrlOpener::resetStatics{[] { launcher_ = nullptr; }};

bool UrlOpener::IsAllowed(std::string_view url, bool allowStoreScheme) {
    if (url.empty() || url.size() > MaxLength) return false;
    // Read as unsigned, bytes from 0x80 up are not negative and so pass the first test.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else if (allowStoreScheme && StartsWithNoCase(url, "market://"))
        return url.size() > 9;
    else
        return false;
    // A web address needs a host.
    std::string_view host = url.substr(rest, url.find_first_of("/?#", rest) - rest);
    if (auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

bool UrlOpener::Open(std::string_view url, bool allowStoreScheme) {
    bool allowed = IsAllowed(url, allowStoreScheme);
    bool started = false;
    bool headless = Runtime::Exists() && Runtime::Current().options().headless;
    if (allowed) {
        std::vector<std::string> argv{"xdg-open", std::string(url)};
        if (launcher_)
            started = launcher_(argv);
        else if (!headless)
            started = Spawn(argv);
    } else {
        Debug::LogWarning("Refusing to open '" + WithoutQuery(url) + "': only http(s) addresses" +
                          (allowStoreScheme ? " and store pages" : "") + " are opened.");
    }
    if (Trace::enabled())
        Trace::Write("open_url", {{"url", WithoutQuery(url)}, {"allowed", allowed}, {"started", started}});
    // A headless run with no launcher reports success for an allowed address although nothing
    // started; a launcher's own answer counts even when headless.
    return allowed && (started || (headless && !launcher_));
}

void UrlOpener::SetLauncher(Launcher launcher) {
    launcher_ = std::move(launcher);
}

bool UrlOpener::Spawn(const std::vector<std::string>& argv, int* childPid) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // These pointers borrow the strings of `argv`, which outlives the spawn call; the array must
    // end in null.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0) {
        Debug::LogWarning("Could not start '" + argv[0] + "' (error " + std::to_string(error) + ").");
        return false;
    }
    if (childPid) {
        *childPid = pid;
        return true;
    }
    // Collect the exit so that no zombie is left behind; the opener returns quickly.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace engine
