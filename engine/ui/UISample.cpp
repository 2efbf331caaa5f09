/*
 * Drives the demo screen from one press count. Start clones the list rows, draws the zero state
 * through Refresh and then plays the "Show" animation. OnButtonPressed raises the count before
 * Refresh turns it into label text and fill amounts, and then flips the popup flag in the
 * animator. References left unset are skipped, so the screen also runs with parts missing.
 */
#include "engine/ui/UISample.h"

#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

ENGINE_COMPONENT(UISample, Behaviour) {
    ENGINE_FIELD(animator);
    ENGINE_FIELD(counterLabel);
    ENGINE_FIELD(bar);
    ENGINE_FIELD(meter);
    ENGINE_FIELD(rowTemplate);
    ENGINE_FIELD(listContent);
    ENGINE_FIELD(rowCount);
    ENGINE_FIELD(pressesToFill);
    ENGINE_FIELD(popupParameter);
    type.Method("OnButtonPressed", &UISample::OnButtonPressed);
    type.Method("OnShowAnimationFinished", &UISample::OnShowAnimationFinished);
    type.Method("OnHideAnimationFinished", &UISample::OnHideAnimationFinished);
    type.Method("OnPopupShown", &UISample::OnPopupShown);
    type.Method("OnPopupHidden", &UISample::OnPopupHidden);
}

namespace {
void Note(const char* what, int presses) {
    if (Trace::enabled()) Trace::Write("ui_sample", {{"event", what}, {"presses", presses}});
}
}  // namespace

void UISample::Start() {
    if (rowTemplate && listContent)
        for (int i = 1; i <= rowCount; ++i) {
            GameObject* row = Object::Instantiate(rowTemplate.get(), listContent.get());
            row->SetName("Row " + std::to_string(i));
            if (Text* label = row->GetComponentInChildren<Text>()) label->SetText("Car " + std::to_string(i));
        }
    Refresh();
    if (animator) animator->Play("Show", 0, 0.f);
}

void UISample::OnButtonPressed() {
    ++presses_;
    Refresh();
    // The flag is read back from the animator before it is flipped, so no copy is kept here that
    // could drift from it.
    if (animator && animator->HasParameter(popupParameter))
        animator->SetBool(popupParameter, !animator->GetBool(popupParameter));
    Note("pressed", presses_);
}

void UISample::Refresh() {
    if (counterLabel) counterLabel->SetText("Presses: " + std::to_string(presses_));
    if (bar) {
        int n = pressesToFill > 0 ? pressesToFill : 1;
        // Full on every n-th press, then it starts over.
        int r = presses_ % n;
        // A bare remainder would show a finished bar as empty. With pressesToFill at 5, 0 presses
        // give 0, 3 give 0.6, 5 give 1 and 6 give 0.2.
        float fill = presses_ > 0 && r == 0 ? 1.f : static_cast<float>(r) / static_cast<float>(n);
        bar->SetFillAmount(fill);
        if (meter) meter->SetFillAmount(fill);
    }
}

void UISample::OnShowAnimationFinished() {
    Note("shown", presses_);
}
void UISample::OnHideAnimationFinished() {
    Note("hidden", presses_);
}
void UISample::OnPopupShown() {
    Note("popup_shown", presses_);
}
void UISample::OnPopupHidden() {
    Note("popup_hidden", presses_);
}

}  // namespace engine
