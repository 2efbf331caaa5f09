#pragma once
// What the providers know about the rewarded videos they show, so that each show ends in one
// outcome whatever the SDK reports: a reward reported twice pays once, a second close or a play
// failure after the close changes nothing, a reward arriving after the judgement belongs to
// nothing, and a new show that starts while the last one is still being judged neither takes
// nor loses that one's reward.

#include <memory>
#include <optional>

namespace Quarrow::HyperCasual {

class VideoRewardJudge {
public:
    // The stored counts of rewarded videos started (less those that failed to play) and of
    // those closed without the reward.
    static constexpr const char* ShowedVideoKey = "kavlo_showed_video";
    static constexpr const char* CanceledVideoKey = "kavlo_canceled_video";
    static void CountShowed(int delta);
    static void CountCanceled();

    struct Show {
        int serial = 0;
        bool rewarded = false;
        bool ended = false;   // closed or failed to play: no more closes or failures count
        bool judged = false;  // its outcome has been raised: nothing more counts
    };

    // A show starts; returns its serial.
    int Begin();
    // A reward reported now. It belongs to the latest show not judged yet; false when there is
    // none (nothing to pay).
    bool Reward();
    // The current show closed: the record to judge, or none for a close without a show or a
    // second close.
    std::shared_ptr<Show> Close();
    // The current show failed to play: true when that ends it (it is then judged as failed);
    // false for a failure without a show, after its close or after its outcome.
    bool Fail();
    // An SDK that decides the reward itself gave its verdict on the current show: judged now
    // with that outcome, unless there is no show or it was judged already (none).
    std::optional<bool> Verdict(bool rewarded);
    // Judges a closed show once: the outcome (rewarded or not), or none when it was judged
    // already.
    static std::optional<bool> Judge(Show& show);

    const Show* current() const { return current_.get(); }

private:
    std::shared_ptr<Show> current_;
    int serial_ = 0;
};

}  // namespace Quarrow::HyperCasual
