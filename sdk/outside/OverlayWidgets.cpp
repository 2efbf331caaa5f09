/*
 * Builds overlay UI from code as game objects with rect transforms. CreateCanvas makes the
 * persistent root, Rect places children under it, and Panel adds a flat image to an existing
 * rectangle. Label makes its own child object, so one rectangle can carry both a panel and a text.
 */
#include "sdk/outside/OverlayWidgets.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Outside::Overlay {

engine::GameObject* CreateCanvas(const char* name, int sortingOrder) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = engine::Vector2(1280, 720);
    // Halfway between matching width and matching height, so a screen of another shape than 16:9
    // is scaled by a compromise of both.
    scaler->matchWidthOrHeight = 0.5f;
    engine::SceneManager::DontDestroyOnLoad(go);
    return go;
}

engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 pos,
                            engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}

engine::Image* Panel(engine::RectTransform* rt, engine::Color c) {
    auto* img = rt->gameObject()->AddComponent<engine::Image>();
    img->color = c;
    return img;
}

engine::Text* Label(const char* name, engine::Transform* parent, const std::string& text, int size, engine::Color c,
                    bool bold) {
    // Anchors at opposite corners with a zero size delta make the label follow its parent's size.
    auto* rt = Rect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = rt->gameObject()->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->fontStyle = bold ? engine::FontStyle::Bold : engine::FontStyle::Normal;
    t->alignment = engine::TextAnchor::MiddleCenter;
    // Otherwise the text would catch the tap meant for the panel or button under it.
    t->raycastTarget = false;
    return t;
}

}  // namespace Outside::Overlay
