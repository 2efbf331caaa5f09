#pragma once
// Base of every drawn UI element (images, texts): a colour, whether it catches the pointer,
// and the geometry it draws inside its rectangle. The colour a graphic shows is `color` times
// its tint (buttons tint their target graphic on press and when disabled) times the alpha of
// the canvas groups above it.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class Texture;

// Components that can refuse a pointer position for the elements below them (masks, groups).
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

// One vertex of UI geometry, in the graphic's local space.
struct UIVertex {
    Vector3 position;
    Color color;
    Vector2 uv;
};

// Triangles (three vertices each) that a graphic draws.
struct UIMesh {
    std::vector<UIVertex> vertices;
    void AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& c);
    void AddTriangle(const UIVertex& a, const UIVertex& b, const UIVertex& c);
    // Covered area, for tests and checks.
    float Area() const;
};

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The nearest enabled canvas above (null when the element is not under one).
    Canvas* canvas() const;

    // The tint multiplied into the colour; Selectables fade it over `duration` real seconds.
    const Color& tint() const { return tint_; }
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale = true);
    // The colour drawn: colour × tint × alpha of the canvas groups above.
    Color DrawColor() const;

    // Whether a screen point hits this graphic: inside its rectangle and accepted by every
    // raycast filter above it (masks, groups).
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    // The geometry this graphic draws, in local coordinates.
    virtual void PopulateMesh(UIMesh& mesh) const;
    // The texture the geometry samples; null: plain white (flat colour).
    virtual Texture* mainTexture() const { return nullptr; }

    void Awake() override;
    ~Graphic() override;

    // Advances a running tint fade.
    void UpdateTint(float unscaledDt, float scaledDt);
    // Advances the fades of every graphic that is fading, active and under an enabled canvas
    // (called once per frame by the UI system); the others are not looked at.
    static void UpdateTints(float unscaledDt, float scaledDt);

private:
    void SetFading(bool fading);

    Color tint_ = Color::white();
    Color tintFrom_ = Color::white();
    Color tintTo_ = Color::white();
    float tintDuration_ = 0.f;
    float tintElapsed_ = 0.f;
    bool tintUnscaled_ = true;
    bool fading_ = false;
    static inline std::vector<Graphic*> fadingGraphics_;
    static inline ClassState resetStatics{[] { fadingGraphics_.clear(); }};
};

}  // namespace engine
