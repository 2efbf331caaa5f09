#pragma once
// Opens web addresses (and, where a caller allows it, store pages) with the desktop's URL
// opener. Only "http://" and "https://" addresses with a host pass, or "market://" ones when
// the caller asks for the store scheme; anything else (other schemes, spaces, control
// characters, over-long text) is refused and nothing is started. The opener is started
// directly with an argument vector (posix_spawn of xdg-open), never through a shell, so no
// character of an address can become a command. Headless runs record the open without
// starting anything. Every attempt is a trace line of type "open_url" (the address without
// its query and fragment, whether it was allowed and whether a program was started).
//
// Must not: wait for the opener, or open anything the rules above refuse.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ClassState.h"

namespace engine {

class UrlOpener {
public:
    static constexpr std::size_t MaxLength = 4096;

    // Whether `url` may be opened (see above).
    static bool IsAllowed(std::string_view url, bool allowStoreScheme = false);
    // Opens `url`; false when refused or when the opener could not be started.
    static bool Open(std::string_view url, bool allowStoreScheme = false);

    // What starts the opener for an allowed address: gets the argument vector
    // {"xdg-open", url} and answers whether it started. Tests replace it; null restores the
    // real one. Reset with the runtime.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    static void SetLauncher(Launcher launcher);

    // Starts argv[0] (looked up in PATH) with exactly these arguments and does not wait for
    // it. Its exit is collected in the background, unless `pid` is given: then the caller gets
    // the process id and collects it. False when it could not be started.
    static bool Spawn(const std::vector<std::string>& argv, int* pid = nullptr);

private:
    static inline Launcher launcher_;
    static ClassState resetStatics;
};

}  // namespace engine
