/*
 * Turns each analytics call into a trace record, and writes events and user properties as JSON
 * lines to a local file. Events can also go to a shared delivery queue. The stored address decides
 * whether the queue is used at all, and the stored consent decides whether its channel is held,
 * released or emptied. Address and consent may arrive in either order, because each setter applies
 * the state the other one left.
 */
#include "sdk/outside/NativeAnalytics.h"

#include <fstream>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/net/DeliveryQueue.h"
#include "sdk/outside/Outside.h"
#include "sdk/utility/Application.h"
#include "sdk/utility/FileUtility.h"

namespace Outside {
namespace {

// The queue the channel was defined on (each runtime has its own).
const engine::net::DeliveryQueue* defined = nullptr;
engine::ClassState resetDefined{[] { defined = nullptr; }};

// Defines the channel on first use and again whenever the shared queue is a different object from
// the remembered one. Go through this function rather than the shared queue, or the channel may
// not exist yet.
engine::net::DeliveryQueue& Queue() {
    auto& queue = engine::net::DeliveryQueue::Shared();
    if (defined != &queue) {
        engine::net::DeliveryChannel channel;
        channel.name = NativeAnalytics::Channel;
        channel.maxBatch = NativeAnalytics::BatchSize;
        // Starts held, so nothing leaves before a caller has looked at the consent.
        channel.held = true;
        channel.encodeBatch = [](const std::vector<engine::net::DeliveryItem>& items) {
            nlohmann::json events = nlohmann::json::array();
            for (const auto& item : items) {
                auto event = nlohmann::json::parse(item.body, nullptr, false);
                // One unreadable body is dropped here without losing the rest of its batch.
                if (event.is_discarded()) continue;
                event["id"] = item.identity;
                events.push_back(std::move(event));
            }
            return nlohmann::json{{"events", std::move(events)}}.dump();
        };
        queue.DefineChannel(std::move(channel));
        defined = &queue;
    }
    return queue;
}

}  // namespace

void NativeAnalytics::Configure(const std::string& value) {
    address = value;
    Record("analytics", "configure", {{"hasAddress", !value.empty()}});
    // Catches up on consent given while there was no address, when SetConsent could only store it.
    // Unknown holds the channel just as Denied does.
    if (!address.empty()) Queue().SetHeld(Channel, consent != Consent::Granted);
}

void NativeAnalytics::Append(const std::string& line) {
    const auto path = Lumenor::Utility::FileUtility::CombinePath(
        {Lumenor::Engine::Application::PersistentDataPath(), FileName});
    std::ofstream out(path, std::ios::app);
    if (!out) {
        // A file that cannot be opened is reported once per process, not once per event.
        static bool reported = false;
        if (!std::exchange(reported, true)) engine::Debug::LogError("analytics: cannot append to '" + path + "'");
        return;
    }
    out << line << '\n';
}

void NativeAnalytics::LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    Record("analytics", "logEvent", {{"name", name}, {"parameters", parameters}});
    nlohmann::json event{{"event", name}, {"parameters", parameters}};
    Append(event.dump());
    // With consent still unknown the event is queued too, and waits in the held channel.
    if (!address.empty() && consent != Consent::Denied) Queue().Enqueue(Channel, address, event.dump());
}

void NativeAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
    Record("analytics", "setUserProperty", {{"name", name}, {"value", value}});
    Append(nlohmann::json{{"property", name}, {"value", value}}.dump());
}

void NativeAnalytics::SetConsent(bool granted) {
    Record("analytics", "setConsent", {{"granted", granted}});
    consent = granted ? Consent::Granted : Consent::Denied;
    if (address.empty()) return;
    auto& queue = Queue();
    queue.SetHeld(Channel, !granted);
    if (!granted) queue.Purge(Channel);
}

void NativeAnalytics::GetAppInstanceId() {
    Record("analytics", "getAppInstanceId");
    NextFrame([] {
        if (auto* target = engine::GameObject::Find("FirebaseManager")) {
            target->SendMessage("AppInstanceIdReceived", std::string("local-app-instance"),
                                engine::SendMessageOptions::DontRequireReceiver);
        }
    });
}

}  // namespace Outside
