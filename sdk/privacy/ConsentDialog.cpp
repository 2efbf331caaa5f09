#include "sdk/privacy/ConsentDialog.h"

#include <strings.h>
#include <cstdlib>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/Templates.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Lumenor::Privacy {

ENGINE_COMPONENT(ConsentDialog, engine::Behaviour) {}

namespace {

template <class T>
T* Part(engine::Transform* root, std::string_view path) {
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetLabel(engine::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->gameObject()->GetComponentInChildren<engine::Text>()) label->SetText(text);
}

void Note(const char* event, const std::string& title) {
    if (engine::Trace::enabled())
        engine::Trace::Write("consent_dialog", {{"event", event}, {"title", title}});
}

}  // namespace

ConsentDialog* ConsentDialog::Create(engine::Transform* parent) {
    engine::GameObject* original = engine::Templates::Load(TemplateName);
    if (!original) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(original, parent);
    go->SetName(TemplateName);
    auto* dialog = go->GetComponent<ConsentDialog>();
    if (!dialog) engine::Debug::LogError("The ConsentDialog template has no ConsentDialog component.");
    return dialog;
}

std::optional<bool> ConsentDialog::HeadlessAnswer() {
    if (!engine::Runtime::Exists() || !engine::Runtime::Current().options().headless) return std::nullopt;
    const char* value = std::getenv(AnswerVariable);
    if (!value || !*value) return std::nullopt;
    if (strcasecmp(value, "granted") == 0) return true;
    if (strcasecmp(value, "denied") == 0) return false;
    static bool warned = false;
    if (!std::exchange(warned, true))
        engine::Debug::LogWarning(std::string(AnswerVariable) + " must be 'granted' or 'denied', not '" +
                                  value + "'; the consent dialog waits for a tap.");
    return std::nullopt;
}

void ConsentDialog::Awake() {
    engine::Transform* root = transform();
    title_ = Part<engine::Text>(root, "Panel/Title");
    step_ = Part<engine::Text>(root, "Panel/Step");
    body_ = Part<engine::Text>(root, "Panel/Body");
    notice_ = Part<engine::Text>(root, "Panel/Notice");
    accept_ = Part<engine::Button>(root, "Panel/Buttons/ConsentAcceptButton");
    decline_ = Part<engine::Button>(root, "Panel/Buttons/ConsentDeclineButton");
    terms_ = Part<engine::Button>(root, "Panel/Links/ConsentTermsButton");
    privacy_ = Part<engine::Button>(root, "Panel/Links/ConsentPrivacyButton");
    backdrop_ = Part<engine::Button>(root, "ConsentBackdrop");
    if (accept_) accept_->onClick.Add([this] { Answer(true); }, this);
    if (decline_) decline_->onClick.Add([this] { Answer(false); }, this);
    if (terms_) terms_->onClick.Add([this] { OpenLink(page_.terms); }, this);
    if (privacy_) privacy_->onClick.Add([this] { OpenLink(page_.privacy); }, this);
    if (backdrop_) backdrop_->onClick.Add([this] { OnBackdrop(); }, this);
    EnsureEventSystem();
}

void ConsentDialog::ShowPage(const Page& page, std::function<void(bool)> answered) {
    page_ = page;
    answered_ = std::move(answered);
    if (title_) title_->SetText(page.title);
    if (step_) step_->SetText(page.step);
    if (body_) body_->SetText(page.text);
    if (notice_) notice_->SetText("");
    SetLabel(accept_.get(), page.acceptLabel);
    SetLabel(decline_.get(), page.declineLabel);
    SetLabel(terms_.get(), page.terms ? page.terms->label : "");
    SetLabel(privacy_.get(), page.privacy ? page.privacy->label : "");
    bool canDecline = !page.declineLabel.empty();
    if (decline_) decline_->gameObject()->SetActive(canDecline);
    if (terms_) terms_->gameObject()->SetActive(page.terms.has_value());
    if (privacy_) privacy_->gameObject()->SetActive(page.privacy.has_value());
    if (accept_) {
        // Alone, the accept button takes the whole row.
        auto* rect = static_cast<engine::RectTransform*>(accept_->transform());
        rect->SetAnchoredPosition(engine::Vector2(canDecline ? 140.f : 0.f, 0.f));
        rect->SetSizeDelta(engine::Vector2(canDecline ? 264.f : 560.f, 100.f));
    }
    // A pair of links is centred as a pair; one alone sits in the middle.
    if (terms_ && privacy_ && page.terms.has_value() != page.privacy.has_value()) {
        auto* only = page.terms ? terms_.get() : privacy_.get();
        static_cast<engine::RectTransform*>(only->transform())
            ->SetAnchoredPosition(engine::Vector2(0.f, 0.f));
    }
    Note("consentDialogShown", page.title);
    autoAnswer_ = HeadlessAnswer();
    // A page that cannot be declined is accepted by either automatic answer.
    if (autoAnswer_ && !canDecline) autoAnswer_ = true;
    autoAnswerFrame_ = engine::Time::frameCount();
}

void ConsentDialog::EnsureEventSystem() {
    // Taps reach the dialog only through an event system; a scene without one (or one that
    // lost it, e.g. with an earlier dialog) gets one that lives with this dialog.
    if (!engine::EventSystem::current())
        engine::GameObject::Create("EventSystem", transform())->AddComponent<engine::EventSystem>();
}

void ConsentDialog::Update() {
    EnsureEventSystem();
    if (autoAnswer_ && answered_ && engine::Time::frameCount() > autoAnswerFrame_) Answer(*autoAnswer_);
}

void ConsentDialog::Answer(bool accepted) {
    if (!answered_) return;
    if (!accepted && page_.declineLabel.empty()) return;
    autoAnswer_.reset();
    Note(accepted ? "consentDialogAccepted" : "consentDialogDeclined", page_.title);
    // The callback may show the next page or destroy this dialog.
    auto answered = std::exchange(answered_, nullptr);
    answered(accepted);
}

void ConsentDialog::OnBackdrop() {
    if (answered_ && page_.declineLabel.empty() && notice_) notice_->SetText(page_.cancelMessage);
}

void ConsentDialog::OpenLink(const std::optional<Link>& link) {
    if (!link) return;
    if (link->url.empty()) {
        engine::Debug::LogWarning("The consent dialog's link '" + link->label + "' has no address.");
        return;
    }
    engine::UrlOpener::Open(link->url);
}

const std::string& ConsentDialog::notice() const {
    static const std::string none;
    return notice_ ? notice_->text : none;
}

}  // namespace Lumenor::Privacy
