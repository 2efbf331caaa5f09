/*
 * Turns the argument list into an AppOptions in one pass from left to right, then checks the rules
 * that need the whole command line. Each flag has its own branch, and a flag with a value takes
 * the next argument through a shared helper. Numbers go through two strict converters that reject
 * trailing text. The first mistake ends parsing with a message, and `out` keeps what was read
 * before it. Whether files and folders exist is left to RunApp.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cmath>

namespace crashcar {
namespace {
// The whole string must be a finite number of zero or more: "2.5" and "1e3" pass, while "5s" fails
// because `used` stops before the end. std::stod accepts "inf" and "nan", hence the isfinite test,
// and it throws on text without a number or out of range, which the catch turns into false.
bool ToDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out) && out >= 0;
    } catch (...) {
        return false;
    }
}
// from_chars takes a minus sign but no plus sign or leading space, and reports overflow through
// `ec`. "12px" fails because `p` stops at the "p". A failure can leave `out` unset, so callers
// must test the result before they look at the number.
bool ToInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

// Main prints this text and adds the list of scenes found. The defaults quoted here are plain
// text: keep them in step with kDefaultScene in App.cpp and the width and height in AppOptions.h.
const char* UsageText() {
    return R"(usage: crashcar [flags]
  --headless            run without a window (the default when no display is available)
  --scene NAME          the scene to start (content/scenes/NAME.json, default render_sample;
                        the scenes found are listed below)
  --seconds S           quit after S seconds of real time
  --frames N            quit after N frames
  --seed N              seed of the shared random generator
  --data-dir DIR        stored settings, analytics file and caches (default: the user's data dir)
  --content DIR         the content folder (default: content/ of the installation)
  --input FILE          scripted pointer input, one JSON object per line
  --record FILE         write the run's pointer input and each frame's time step to FILE
  --replay FILE         run a recording again (its scene, seed and screen size): the same
                        trace line for line on any machine; use a fresh --data-dir
  --trace FILE          write the run's trace, one JSON object per line, ending with a summary
  --screenshot FILE --at S
                        write a PNG of the frame at real time S (repeatable)
  --width W --height H  screen size in pixels (default 1280 x 720)
  --help                this text
)";
}

bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    // Width and height start at 1280 and 720, so their values cannot show whether a flag set them;
    // `--width 1280` must still clash with --replay.
    bool widthGiven = false, heightGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands, even with a leading dash, so `--seed -5` works.
        // Moving `i` on keeps the loop from reading the value as a flag.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = "flag " + a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help: Main needs a later --content to list the right scenes.
            out.help = true;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--scene") {
            if (!value(out.scene)) return false;
            // RunApp reads an empty scene as "use the default", so an empty name given explicitly
            // is refused here.
            if (out.scene.empty()) return error = "--scene needs a name", false;
        } else if (a == "--seconds") {
            double d;
            if (!value(v)) return false;
            if (!ToDouble(v, d)) return error = "--seconds takes a number of seconds, not '" + v + "'", false;
            out.seconds = d;
        } else if (a == "--frames") {
            int n;
            if (!value(v)) return false;
            // Zero is allowed; RunApp then leaves its loop before the first frame.
            if (!ToInt(v, n) || n < 0) return error = "--frames takes a count, not '" + v + "'", false;
            out.frames = n;
        } else if (a == "--seed") {
            int n;
            if (!value(v)) return false;
            if (!ToInt(v, n)) return error = "--seed takes a whole number, not '" + v + "'", false;
            out.seed = n;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--input") {
            if (!value(out.inputFile)) return false;
        } else if (a == "--record") {
            if (!value(out.recordFile)) return false;
        } else if (a == "--replay") {
            if (!value(out.replayFile)) return false;
        } else if (a == "--trace") {
            if (!value(out.traceFile)) return false;
        } else if (a == "--screenshot") {
            Screenshot s;
            if (!value(s.file)) return false;
            // Stored at once with time 0, so without --at it shows the first frame. In
            // `--screenshot a.png --screenshot b.png --at 2` only b.png waits for second 2.
            out.screenshots.push_back(s);
        } else if (a == "--at") {
            double d;
            if (!value(v)) return false;
            // Must come before back(), which is undefined on an empty vector.
            if (out.screenshots.empty()) return error = "--at must follow --screenshot FILE", false;
            if (!ToDouble(v, d)) return error = "--at takes a time in seconds, not '" + v + "'", false;
            out.screenshots.back().at = d;
        } else if (a == "--width" || a == "--height") {
            int n;
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < 16 || n > 8192) return error = a + " takes a size in pixels, not '" + v + "'", false;
            (a == "--width" ? out.width : out.height) = n;
            (a == "--width" ? widthGiven : heightGiven) = true;
        } else {
            error = "unknown flag '" + a + "' (see --help)";
            return false;
        }
    }
    // Checked after the loop so that the order of the flags does not matter.
    if (!out.replayFile.empty()) {
        // The recording fixes what the run depends on and holds its input.
        if (!out.recordFile.empty()) return error = "--replay and --record cannot be combined", false;
        if (!out.inputFile.empty()) return error = "--replay plays the recording's input; it takes no --input", false;
        // `out.seed` tests presence rather than value, so `--seed 0` is refused too.
        if (!out.scene.empty() || out.seed || widthGiven || heightGiven)
            return error = "--replay takes the scene, seed and screen size from the recording", false;
    }
    return true;
}

}  // namespace crashcar
