/*
 * Raises game events by hand and checks which analytics events ADCAnalyticsManager sends in
 * answer, read back from the lines engine::Trace captured. The stored TimesPlayed number decides
 * between a numbered event name and one with a level id parameter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/storage/Settings.h"
#include "game/core/ADCAnalyticsManager.h"
#include "game/core/GameEvents.h"

namespace {

// What reached the analytics sink: "name" or "name {parameters}".
std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& l : engine::Trace::captured()) {
        // The trace also carries lines of other types, so anything but an analytics logEvent call
        // is skipped.
        if (l["type"] != "outside" || l["sdk"] != "analytics" || l["call"] != "logEvent") continue;
        std::string e = l["name"];
        if (!l["parameters"].empty()) e += " " + l["parameters"].dump();
        out.push_back(e);
    }
    return out;
}

TEST(LevelAnalytics, NumberedEventsStopAtTheHundredthLevelStart) {
    engine::Debug::SetEcho(false);
    engine::Runtime runtime;
    engine::Trace::StartCapture();
    // Starting at 98 lets two resets cross the limit: the first makes 99, which still gets
    // level_99_start and level_99_completed, and the second makes 100, which gets level_start but
    // no numbered event, not even on completion.
    engine::Settings::SetInt("TimesPlayed", 98);
    engine::GameObject::Create("Analytics")->AddComponent<ADCAnalyticsManager>();
    runtime.Frame();
    GameEvents::onReset.Invoke();
    GameEvents::onTrafficStopLevelComplete.Invoke();
    GameEvents::onReset.Invoke();
    GameEvents::onTrafficStopLevelComplete.Invoke();
    GameEvents::onTrafficStopLevelFail.Invoke();
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "level_99_start",
                            R"(level_start {"level_id99":" "})",
                            "level_99_completed",
                            R"(level_start {"level_id100":" "})",
                            R"(level_failed {"level_id100":" "})",
                        }));
    EXPECT_EQ(engine::Settings::GetInt("TimesPlayed"), 100);
    engine::Trace::StopCapture();
}

}  // namespace
