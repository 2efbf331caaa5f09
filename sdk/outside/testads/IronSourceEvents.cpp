/*
 * Receives callback messages by method name, reads what they need from the JSON text and raises
 * the matching static event. The name strings registered below have to agree with those
 * IronSourcePlugin::Dialect() returns. Some handlers pass on one text field, others raise an event
 * without arguments, and the impression and availability handlers convert their field first. As
 * the events are static, subscribers need no pointer to the component.
 */
#include "sdk/outside/testads/IronSourceEvents.h"

#include "sdk/outside/testads/CallbackPayload.h"

namespace Quarrow::TestAds {

// A message finds its handler by the text given here, so a misspelt string shows up only at run
// time. EmitSegmentReceived is sent by IronSourcePlugin::SetSegment directly and not through the
// dialect.
ENGINE_COMPONENT(IronSourceEvents, engine::Behaviour) {
    type.Method("EmitImpressionSuccess", &IronSourceEvents::EmitImpressionSuccess);
    type.Method("EmitSegmentReceived", &IronSourceEvents::EmitSegmentReceived);
    type.Method("EmitRewardedVideoOpened", &IronSourceEvents::EmitRewardedVideoOpened);
    type.Method("EmitRewardedVideoRewarded", &IronSourceEvents::EmitRewardedVideoRewarded);
    type.Method("EmitRewardedVideoClosed", &IronSourceEvents::EmitRewardedVideoClosed);
    type.Method("EmitRewardedVideoAvailabilityChanged", &IronSourceEvents::EmitRewardedVideoAvailabilityChanged);
    type.Method("EmitRewardedVideoStarted", &IronSourceEvents::EmitRewardedVideoStarted);
    type.Method("EmitRewardedVideoEnded", &IronSourceEvents::EmitRewardedVideoEnded);
    type.Method("EmitRewardedVideoShowFailed", &IronSourceEvents::EmitRewardedVideoShowFailed);
    type.Method("EmitInterstitialReady", &IronSourceEvents::EmitInterstitialReady);
    type.Method("EmitInterstitialClosed", &IronSourceEvents::EmitInterstitialClosed);
    type.Method("EmitInterstitialOpened", &IronSourceEvents::EmitInterstitialOpened);
    type.Method("EmitInterstitialClicked", &IronSourceEvents::EmitInterstitialClicked);
    type.Method("EmitInterstitialShowFailed", &IronSourceEvents::EmitInterstitialShowFailed);
    type.Method("EmitInterstitialLoadFailed", &IronSourceEvents::EmitInterstitialLoadFailed);
    type.Method("EmitInterstitialShowSucceeded", &IronSourceEvents::EmitInterstitialShowSucceeded);
    type.Method("EmitBannerLoaded", &IronSourceEvents::EmitBannerLoaded);
    type.Method("EmitBannerLoadFailed", &IronSourceEvents::EmitBannerLoadFailed);
    type.Method("EmitBannerClicked", &IronSourceEvents::EmitBannerClicked);
    type.Method("EmitBannerScreenPresented", &IronSourceEvents::EmitBannerScreenPresented);
    type.Method("EmitBannerScreenDismissed", &IronSourceEvents::EmitBannerScreenDismissed);
    type.Method("EmitBannerLeftApplication", &IronSourceEvents::EmitBannerLeftApplication);
}

namespace {
// Supplies the receiver name for the warning ParsePayload logs, which tells whose payload was
// malformed.
nlohmann::json Parse(const std::string& payload) { return ParsePayload(IronSourceEvents::kObjectName, payload); }
// Gives empty text for a missing field or one that is not a string: {"error": 5} reads as "" for
// "error".
std::string Field(const std::string& payload, const char* key) { return PayloadText(Parse(payload), key); }
}  // namespace

void IronSourceEvents::EmitImpressionSuccess(std::string p) {
    // Kept in a local because data below points into it; searching a temporary would leave that
    // iterator dangling.
    auto j = Parse(p);
    auto data = j.find("impressionData");
    // The record is an object, which Field would read as absent, so it is written back to text
    // here. Without the field subscribers get null, which still parses as JSON.
    ImpressionSuccess.Invoke(data != j.end() ? data->dump() : "null");
}
// The segment travels as JSON text inside a JSON string, since SetSegment dumps it first. The
// payload {"segment":"{\"level\":\"3\"}"} therefore hands subscribers {"level":"3"}, ready to
// parse.
void IronSourceEvents::EmitSegmentReceived(std::string p) { SegmentReceived.Invoke(Field(p, "segment")); }
void IronSourceEvents::EmitRewardedVideoRewarded(std::string p) { RewardedVideoRewarded.Invoke(Field(p, "placement")); }
void IronSourceEvents::EmitRewardedVideoAvailabilityChanged(std::string p) {
    // Only a JSON true counts as available; a missing field, the number 1 or the text "true" all
    // report false.
    RewardedVideoAvailabilityChanged.Invoke(PayloadBool(Parse(p), "available"));
}
void IronSourceEvents::EmitRewardedVideoOpened(std::string p) {
    // The result is dropped because the event takes no arguments; parsing still logs a malformed
    // payload, and the event is raised either way. The other handlers without arguments work the
    // same.
    Parse(p);
    RewardedVideoOpened.Invoke();
}
void IronSourceEvents::EmitRewardedVideoClosed(std::string p) {
    Parse(p);
    RewardedVideoClosed.Invoke();
}
void IronSourceEvents::EmitRewardedVideoStarted(std::string p) {
    Parse(p);
    RewardedVideoStarted.Invoke();
}
// The end of the video is not the reward, which has its own message and raises
// RewardedVideoRewarded.
void IronSourceEvents::EmitRewardedVideoEnded(std::string p) {
    Parse(p);
    RewardedVideoEnded.Invoke();
}
void IronSourceEvents::EmitInterstitialReady(std::string p) {
    Parse(p);
    InterstitialReady.Invoke();
}
void IronSourceEvents::EmitInterstitialClosed(std::string p) {
    Parse(p);
    InterstitialClosed.Invoke();
}
void IronSourceEvents::EmitInterstitialOpened(std::string p) {
    Parse(p);
    InterstitialOpened.Invoke();
}
void IronSourceEvents::EmitInterstitialClicked(std::string p) {
    Parse(p);
    InterstitialClicked.Invoke();
}
void IronSourceEvents::EmitInterstitialShowSucceeded(std::string p) {
    Parse(p);
    InterstitialShowSucceeded.Invoke();
}
void IronSourceEvents::EmitBannerLoaded(std::string p) {
    Parse(p);
    BannerLoaded.Invoke();
}
void IronSourceEvents::EmitBannerClicked(std::string p) {
    Parse(p);
    BannerClicked.Invoke();
}
void IronSourceEvents::EmitBannerScreenPresented(std::string p) {
    Parse(p);
    BannerScreenPresented.Invoke();
}
void IronSourceEvents::EmitBannerScreenDismissed(std::string p) {
    Parse(p);
    BannerScreenDismissed.Invoke();
}
void IronSourceEvents::EmitBannerLeftApplication(std::string p) {
    Parse(p);
    BannerLeftApplication.Invoke();
}
// A failure without readable error text still raises its event, with an empty string, so a
// subscriber waiting on the show learns that it failed.
void IronSourceEvents::EmitRewardedVideoShowFailed(std::string p) { RewardedVideoShowFailed.Invoke(Field(p, "error")); }
void IronSourceEvents::EmitInterstitialShowFailed(std::string p) { InterstitialShowFailed.Invoke(Field(p, "error")); }
void IronSourceEvents::EmitInterstitialLoadFailed(std::string p) { InterstitialLoadFailed.Invoke(Field(p, "error")); }
void IronSourceEvents::EmitBannerLoadFailed(std::string p) { BannerLoadFailed.Invoke(Field(p, "error")); }

}  // namespace Quarrow::TestAds
