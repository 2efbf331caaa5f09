#pragma once
// The behaviour of the sample UI screen (scenes/ui_sample.json), a building block for trying
// the UI and checking it headless: it shows its screen when it starts, counts presses of the
// screen's button in a label, a bar and a round meter, fills its scroll list with rows made
// from a template, and shows or hides a popup with each press. The
// screen's animation events land here and are written to the trace ("ui_sample" lines).

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {

class Animator;
class GameObject;
class Image;
class RectTransform;
class Text;

class UISample : public Behaviour {
public:
    Ref<Animator> animator;  // the screen's (layers "Base Layer" and "Popup")
    Ref<Text> counterLabel;
    Ref<Image> bar;
    Ref<Image> meter;
    Ref<GameObject> rowTemplate;  // a row of the list: its first text is set to "Car N"
    Ref<RectTransform> listContent;
    int rowCount = 12;
    int pressesToFill = 5;
    std::string popupParameter = "PopupShown";

    int presses() const { return presses_; }

    void Start() override;
    // Bound to the button's click in data.
    void OnButtonPressed();
    void OnShowAnimationFinished();
    void OnHideAnimationFinished();
    void OnPopupShown();
    void OnPopupHidden();

private:
    void Refresh();
    int presses_ = 0;
};

}  // namespace engine
