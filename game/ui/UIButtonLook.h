#pragma once
// The look of a game button (content/templates/ui/Button.json): the face takes the palette
// colour of its style, the label its text, and while a pointer holds the button down the face
// shows its pressed sprite and the label and icon sink onto it, so every button answers a press
// at once. A button that is not interactable does not sink. Templates that place a button
// choose its style, label and icon through this component's fields; with both an icon and a
// label the icon sits above the label.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Vector2.h"
#include "engine/ui/EventSystem.h"
#include "game/ui/UIStyle.h"

namespace engine {
class Image;
class RectTransform;
class Selectable;
class Sprite;
class Text;
}  // namespace engine

class UIButtonLook : public engine::Behaviour,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
public:
    UIStyle::ButtonStyle style = UIStyle::ButtonStyle::PRIMARY;
    std::string label;  // empty: the label keeps its text
    engine::Ref<engine::Text> labelText;
    engine::Ref<engine::RectTransform> content;  // what sinks (label and icon)
    std::shared_ptr<engine::Sprite> pressedSprite;
    std::shared_ptr<engine::Sprite> icon;  // null: the icon image keeps its sprite
    engine::Ref<engine::Image> iconImage;

    bool pressed() const { return pressed_; }
    void SetLabel(const std::string& text);

    void Awake() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

private:
    void SetPressed(bool on);
    void StackIconOverLabel();
    engine::Ref<engine::Image> face_;
    engine::Ref<engine::Selectable> selectable_;
    std::shared_ptr<engine::Sprite> normalSprite_;
    engine::Vector2 contentRest_;
    bool pressed_ = false;
};
