#pragma once
// The small UI pieces the outside stand-ins draw their overlays with (test ads, web views): a
// screen-space canvas above the game that survives scene loads, rectangles, flat panels and
// bold centred labels.

#include <string>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace Outside::Overlay {

// A root object with a canvas drawn above every screen of the game (`sortingOrder`), scaled
// from 1280 × 720, kept across scene loads.
engine::GameObject* CreateCanvas(const char* name, int sortingOrder);
engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 pos,
                            engine::Vector2 size);
engine::Image* Panel(engine::RectTransform* rt, engine::Color c);
// A label filling `parent`, centred, that lets taps through.
engine::Text* Label(const char* name, engine::Transform* parent, const std::string& text, int size, engine::Color c,
                    bool bold = true);

}  // namespace Outside::Overlay
