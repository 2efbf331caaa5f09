/*
 * Keeps one record per rewarded show, whose flags let its outcome be taken once. Begin replaces
 * the current record, while a caller that got the old one from Close still holds it and can pass
 * it to Judge later.
 */
#include "sdk/ads/VideoRewardJudge.h"

#include "engine/storage/Settings.h"

namespace Quarrow::HyperCasual {

// A start adds 1 and a failed play takes it back with -1, so 10 goes to 11 and returns to 10.
void VideoRewardJudge::CountShowed(int delta) {
    engine::Settings::SetInt(ShowedVideoKey, engine::Settings::GetInt(ShowedVideoKey, 0) + delta);
}

void VideoRewardJudge::CountCanceled() {
    engine::Settings::SetInt(CanceledVideoKey, engine::Settings::GetInt(CanceledVideoKey, 0) + 1);
}

int VideoRewardJudge::Begin() {
    current_ = std::make_shared<Show>();
    current_->serial = ++serial_;
    return current_->serial;
}

bool VideoRewardJudge::Reward() {
    // Only judged is tested, not ended, so a reward that arrives between the close and the
    // judgement still counts.
    if (!current_ || current_->judged) return false;
    current_->rewarded = true;
    return true;
}

std::shared_ptr<VideoRewardJudge::Show> VideoRewardJudge::Close() {
    if (!current_ || current_->ended) return nullptr;
    current_->ended = true;
    return current_;
}

bool VideoRewardJudge::Fail() {
    if (!current_ || current_->ended || current_->judged) return false;
    current_->ended = true;
    current_->judged = true;
    return true;
}

std::optional<bool> VideoRewardJudge::Verdict(bool rewarded) {
    if (!current_ || current_->judged) return std::nullopt;
    current_->rewarded = rewarded;
    current_->judged = true;
    return rewarded;
}

std::optional<bool> VideoRewardJudge::Judge(Show& show) {
    if (show.judged) return std::nullopt;
    show.judged = true;
    return show.rewarded;
}

}  // namespace Quarrow::HyperCasual
