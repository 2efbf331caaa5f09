#include "sdk/privacy/ConsentDialogView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "sdk/core/Core.h"
#include "sdk/privacy/ConsentConfigNode.h"
#include "sdk/privacy/ConsentDialog.h"
#include "sdk/utility/Type.h"

namespace Lumenor::Privacy {
namespace {

// One showing of the dialog: the answers so far and where it stands. The dialog's callback
// owns it, so it lives exactly as long as the dialog can still answer.
struct Showing {
    std::vector<ConsentState> states;
    std::size_t next = 0;
    Utility::TaskCompletionSource<ConsentViewResult> done;
    engine::Ref<engine::GameObject> host;
    engine::Ref<ConsentDialog> dialog;
    std::shared_ptr<Configuration::ConsentConfigNode> node;
};

void ShowNext(const std::shared_ptr<Showing>& showing) {
    if (showing->next >= showing->states.size() || !showing->dialog) {
        if (showing->host) engine::Object::Destroy(showing->host.get());
        showing->done.TrySetResult(ConsentViewResult(showing->states));
        return;
    }
    std::size_t index = showing->next;
    ConsentType type = showing->states[index].ConsentType;
    ConsentDialogTexts texts = showing->node ? showing->node->DialogTextsFor(type)
                                             : Configuration::ConsentConfigNode::DefaultDialogTexts(type);
    ConsentDialog::Page page;
    page.title = texts.title;
    page.text = texts.text;
    page.acceptLabel = texts.acceptLabel;
    page.declineLabel = texts.declineLabel.empty() ? "Decline" : texts.declineLabel;
    if (showing->states.size() > 1)
        page.step = std::to_string(index + 1) + " / " + std::to_string(showing->states.size());
    showing->dialog->ShowPage(page, [showing, index](bool accepted) {
        showing->states[index].ConsentStatus = accepted ? ConsentStatus::Granted : ConsentStatus::Denied;
        showing->next = index + 1;
        ShowNext(showing);
    });
}

}  // namespace

Utility::Task<ConsentViewResult> ConsentDialogView::Show(std::vector<ConsentState> consentsStates) {
    if (!engine::Runtime::Exists())
        return Utility::Task<ConsentViewResult>::FromResult(
            ConsentViewResult::FromError("The consent dialog needs the game to be running."));
    auto showing = std::make_shared<Showing>();
    showing->states = std::move(consentsStates);
    showing->node =
        Core::GetConfigNode<Configuration::ConsentConfigNode>(Configuration::ConsentConfigNode::ConfigKey);
    engine::GameObject* host = engine::GameObject::Create(HostObjectName);
    engine::SceneManager::DontDestroyOnLoad(host);
    showing->host = host;
    showing->dialog = ConsentDialog::Create(host->transform());
    if (!showing->dialog) {
        engine::Object::Destroy(host);
        return Utility::Task<ConsentViewResult>::FromResult(
            ConsentViewResult::FromError("The consent dialog could not be shown."));
    }
    auto task = showing->done.GetTask();
    ShowNext(showing);
    return task;
}

static const Utility::ClassRegistration<ConsentDialogView, IConsentView> consentDialogViewClass{
    "Lumenor.Privacy.ConsentDialogView"};

}  // namespace Lumenor::Privacy
