/*
 * Dresses a button once in Awake from its fields, then swaps it between a rest look and a pressed
 * look. Awake records the face's sprite and the content's position, and SetPressed returns to
 * these records on release, whether a pointer or disabling the object ends the press.
 */
#include "game/ui/UIButtonLook.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

ENGINE_COMPONENT(UIButtonLook, engine::Behaviour) {
    ENGINE_FIELD(style);
    ENGINE_FIELD(label);
    ENGINE_FIELD(labelText);
    ENGINE_FIELD(content);
    ENGINE_FIELD(pressedSprite);
    ENGINE_FIELD(icon);
    ENGINE_FIELD(iconImage);
}

void UIButtonLook::Awake() {
    face_ = GetComponent<engine::Image>();
    selectable_ = GetComponent<engine::Selectable>();
    if (face_) {
        face_->color = UIStyle::ButtonColor(style);
        normalSprite_ = face_->sprite;
    }
    // Each release returns to this position, so moving the content elsewhere later does not
    // outlast the next press.
    if (content) contentRest_ = content->anchoredPosition();
    if (!label.empty()) SetLabel(label);
    if (icon && iconImage) {
        iconImage->sprite = icon;
        iconImage->gameObject()->SetActive(true);
        if (!label.empty()) StackIconOverLabel();
    }
}

void UIButtonLook::StackIconOverLabel() {
    // An icon and a label share the face: the icon above, the label in the lower band.
    if (auto* rt = iconImage->rectTransform()) {
        // Anchors are fractions of the parent: the icon fills 10% to 90% of the width and 36% to
        // 94% of the height.
        rt->SetAnchors(engine::Vector2(0.1f, 0.36f), engine::Vector2(0.9f, 0.94f));
        rt->SetSizeDelta(engine::Vector2(0, 0));
        rt->SetAnchoredPosition(engine::Vector2(0, 0));
    }
    if (labelText)
        if (auto* rt = labelText->rectTransform()) {
            // The band from 4% to 40% overlaps the icon's area by 4% of the height; the label is
            // 16 units narrower than its parent.
            rt->SetAnchors(engine::Vector2(0, 0.04f), engine::Vector2(1, 0.4f));
            rt->SetSizeDelta(engine::Vector2(-16, 0));
            rt->SetAnchoredPosition(engine::Vector2(0, 0));
        }
}

void UIButtonLook::SetLabel(const std::string& text) {
    label = text;
    if (labelText) labelText->SetText(text);
}

void UIButtonLook::OnDisable() {
    // A button disabled while held may see no pointer-up, and would otherwise come back still
    // sunk.
    SetPressed(false);
}

void UIButtonLook::OnPointerDown(engine::PointerEventData&) {
    // Only the press is conditional; a button that stops being interactable while held must still
    // rise on release.
    if (selectable_ && !selectable_->IsInteractable()) return;
    SetPressed(true);
}

void UIButtonLook::OnPointerUp(engine::PointerEventData&) {
    SetPressed(false);
}

void UIButtonLook::SetPressed(bool on) {
    // Also absorbs the pointer-up that follows a refused press.
    if (pressed_ == on) return;
    pressed_ = on;
    if (face_ && pressedSprite) face_->sprite = on ? pressedSprite : normalSprite_;
    if (content)
        content->SetAnchoredPosition(on ? contentRest_ - engine::Vector2(0, UIStyle::kPressSink)
                                        : contentRest_);
}
