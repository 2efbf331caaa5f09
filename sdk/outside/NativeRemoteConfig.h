#pragma once
// Stand-in for the native remote-configuration class: it fetches the key/value map over HTTP
// (or from a file address) and reports to the scene object "FirebaseRemoteConfig" with the
// messages the bridge handles ("OnInitializeSucceeded", "OnFetchSucceeded", "OnFetchFailed").
//
// - The answer must be a JSON object; each member becomes a pair of its name and the text of
//   its value (strings as they are, other values as JSON). Anything else fails the fetch and
//   keeps the previous values.
// - The last good answer is kept in "remote_config_cache.json" in the persistent data
//   directory with the time it was fetched; a fetch within the minimum fetch interval of that
//   time answers from the cache without a request, in this run or the next.
// - Requests use short time-outs (by default 10 s in all, at most 5 s of them to connect or
//   without progress) and never run on the game thread.

#include <string>
#include <utility>
#include <vector>


namespace Outside {

class NativeRemoteConfig {
public:
    struct Pair {
        std::string key;
        std::string value;
    };
    static constexpr const char* CacheFile = "remote_config_cache.json";
    static constexpr std::size_t MaxAnswerBytes = 1u << 20;

    static NativeRemoteConfig& getInstance();
    // Where values come from (set before initialize; empty: every fetch fails).
    void setAddress(std::string address);
    // The longest a fetch may take, in seconds (> 0).
    void setTimeout(double seconds);
    void initialize(int minimumFetchIntervalSeconds);
    void fetch();
    const std::vector<Pair>& getRemoteConfigs() const { return configs_; }

    // Parses an answer into pairs; false (and `error` set) when it is not a JSON object.
    static bool ParseAnswer(const std::string& text, std::vector<Pair>& out, std::string& error);

private:
    bool AnswerFromCache();
    void Report(const char* message);
    std::string address_;
    int minimumFetchInterval_ = 3600;
    double timeout_ = 10;
    bool fetching_ = false;
    std::vector<Pair> configs_;
};

}  // namespace Outside
