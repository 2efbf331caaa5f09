/*
 * Forwards name and message calls to the owning GameObject. Without an owner, the name is kept in
 * the component itself, the transform is null and messages are dropped.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"

namespace engine {

Component::~Component() {
    // Callbacks bound to a method capture a raw pointer to this component, so they must leave
    // their events before it is gone.
    for (const OwnedSubscription& s : ownedSubscriptions_) s.Remove();
}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : name_; }

void Component::SetName(std::string name) {
    if (gameObject_)
        gameObject_->SetName(std::move(name));
    else
        name_ = std::move(name);
}

void Component::SendMessage(std::string_view method, const MessageArg& arg, SendMessageOptions options) const {
    if (gameObject_) gameObject_->SendMessage(method, arg, options);
}

void Component::SendMessageUpwards(std::string_view method, const MessageArg& arg, SendMessageOptions options) const {
    if (gameObject_) gameObject_->SendMessageUpwards(method, arg, options);
}

}  // namespace engine
