#pragma once
// The consent overlay of our UI ("content/templates/ConsentDialog.json"): a dimmed backdrop
// that keeps taps from the game and a rounded panel with a title, a text, optional link
// buttons, a notice line and one or two big buttons. It shows one page at a time; each page
// ends with accept or decline. Both consent views draw through it: the per-type consent
// dialog and the privacy-policy popup.
//
// Its elements have fixed names so that scripted input can tap them: "ConsentAcceptButton",
// "ConsentDeclineButton", "ConsentTermsButton", "ConsentPrivacyButton", "ConsentBackdrop".
//
// Headless runs (tests, CI, benchmarks) can answer it from the environment: with
// CRASHCAR_CONSENT_ANSWER=granted (or denied) every page is answered on the frame after it is
// shown, without waiting for a tap. Interactive runs always wait for the user.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace Lumenor::Privacy {

class ConsentDialog : public engine::Behaviour {
public:
    static constexpr const char* TemplateName = "ConsentDialog";
    static constexpr const char* AnswerVariable = "CRASHCAR_CONSENT_ANSWER";

    struct Link {
        std::string label;
        std::string url;
    };
    struct Page {
        std::string title;
        std::string text;
        std::string step;  // "1 / 2"; empty for none
        std::string acceptLabel = "Accept";
        std::string declineLabel;  // empty: the page cannot be declined
        std::optional<Link> terms, privacy;
        // Shown when the user taps beside a page that cannot be declined.
        std::string cancelMessage;
    };

    // A dialog under `parent` from the template (an event system is added when the scene has
    // none, or loses it); null, with the reason logged, when the template cannot be loaded.
    static ConsentDialog* Create(engine::Transform* parent);

    // Shows `page`; `answered(accepted)` runs once, when the user answers it.
    void ShowPage(const Page& page, std::function<void(bool accepted)> answered);
    // The automatic answer of headless runs, if one is set.
    static std::optional<bool> HeadlessAnswer();

    void Awake() override;
    void Update() override;

    const std::string& notice() const;

private:
    void EnsureEventSystem();
    void Answer(bool accepted);
    void OnBackdrop();
    void OpenLink(const std::optional<Link>& link);

    engine::Ref<engine::Text> title_, step_, body_, notice_;
    engine::Ref<engine::Button> accept_, decline_, terms_, privacy_, backdrop_;
    Page page_;
    std::function<void(bool)> answered_;
    std::optional<bool> autoAnswer_;
    int autoAnswerFrame_ = -1;
};

}  // namespace Lumenor::Privacy
