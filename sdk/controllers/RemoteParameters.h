#pragma once
// The game's typed reader of remote-configuration values. Until remote configuration has
// delivered a successful fetch every read answers the caller's default; after it, the fetched
// text is parsed as the default's type (bool: true/false in any case; int: a decimal integer;
// float: a decimal number; text: the value unless it is empty), and a value that does not parse
// gives the default, silently. The keys and their defaults are the game-side list of
// sdk/facade/RemoteDefaults.h.
//
// The component, placed in the game's scene, notices remote configuration becoming available
// when it starts and raises `onRemoteConfigFetched` then and after every later successful
// fetch. Main thread only.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"

namespace Code::KavloControllers {

class RemoteParameters : public engine::Behaviour {
public:
    static inline bool isFirebaseRemoteConfigReady = false;
    static inline engine::Event<> onRemoteConfigFetched;

    // The fetched text when remote configuration is ready, else empty.
    static std::string GetRemoteParameter(const std::string& key);
    static bool GetParameter(const std::string& key, bool defaultValue);
    static int GetParameter(const std::string& key, int defaultValue);
    static float GetParameter(const std::string& key, float defaultValue);
    static std::string GetParameter(const std::string& key, const std::string& defaultValue);
    // A text default written as a literal (it would otherwise read as a bool).
    static std::string GetParameter(const std::string& key, const char* defaultValue) {
        return GetParameter(key, std::string(defaultValue));
    }
    static bool IsRemoteConfigReady();

    void Start() override;

private:
    void OnFetchSucceeded();

    static inline engine::ClassState resetStatics{[] {
        isFirebaseRemoteConfigReady = false;
        onRemoteConfigFetched.Clear();
    }};
};

}  // namespace Code::KavloControllers
