#include "engine/ui/UISystem.h"

#include "engine/anim/AnimatedProperty.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

void Fitters(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    for (auto& child : go->childObjects()) Fitters(child.get());
    for (auto* f : go->GetComponents<ContentSizeFitter>())
        if (f->enabled()) f->Fit();
}

void Arrange(GameObject* go) {
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) rt->Sync();
    if (!go->activeInHierarchy()) return;
    for (auto* g : go->GetComponents<LayoutGroup>())
        if (g->enabled()) g->Arrange();
    for (auto& child : go->childObjects()) Arrange(child.get());
}

void Tints(GameObject* go, float unscaled, float scaled) {
    if (!go->activeInHierarchy()) return;
    for (auto* g : go->GetComponents<Graphic>()) g->UpdateTint(unscaled, scaled);
    for (auto& child : go->childObjects()) Tints(child.get(), unscaled, scaled);
}

// What animation clips can drive on UI elements.
PropertyBinding FloatBinding(std::function<bool(float&)> get, std::function<bool(float)> set) {
    PropertyBinding b;
    b.components = 1;
    b.get = [get](float* out) { return get(out[0]); };
    b.set = [set](const float* in) { return set(in[0]); };
    return b;
}

const bool kRegistered = [] {
    AnimatedProperty::Register("color", 4, [](GameObject* go) -> std::optional<PropertyBinding> {
        Graphic* g = go->GetComponent<Graphic>();
        if (!g) return std::nullopt;
        Ref<Graphic> ref(g);
        PropertyBinding b;
        b.components = 4;
        b.get = [ref](float* out) {
            if (!ref) return false;
            const Color& c = ref->color;
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
            return true;
        };
        b.set = [ref](const float* in) {
            if (!ref) return false;
            ref->color = Color(in[0], in[1], in[2], in[3]);
            return true;
        };
        return b;
    });
    // A group's alpha fades a whole subtree; without a group, the graphic's own alpha.
    AnimatedProperty::Register("alpha", 1, [](GameObject* go) -> std::optional<PropertyBinding> {
        if (CanvasGroup* cg = go->GetComponent<CanvasGroup>()) {
            Ref<CanvasGroup> ref(cg);
            return FloatBinding([ref](float& v) { return ref ? (v = ref->alpha, true) : false; },
                                [ref](float v) { return ref ? (ref->alpha = v, true) : false; });
        }
        Graphic* g = go->GetComponent<Graphic>();
        if (!g) return std::nullopt;
        Ref<Graphic> ref(g);
        return FloatBinding([ref](float& v) { return ref ? (v = ref->color.a, true) : false; },
                            [ref](float v) { return ref ? (ref->color.a = v, true) : false; });
    });
    AnimatedProperty::Register("fillAmount", 1, [](GameObject* go) -> std::optional<PropertyBinding> {
        Image* img = go->GetComponent<Image>();
        if (!img) return std::nullopt;
        Ref<Image> ref(img);
        return FloatBinding([ref](float& v) { return ref ? (v = ref->fillAmount, true) : false; },
                            [ref](float v) { return ref ? (ref->fillAmount = v, true) : false; });
    });
    // UI elements move by their anchored position (so moves survive screen resizes); other
    // objects by their local position.
    AnimatedProperty::Register("anchoredPosition", 2, [](GameObject* go) -> std::optional<PropertyBinding> {
        PropertyBinding b;
        b.components = 2;
        if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
            Ref<RectTransform> ref(rt);
            b.get = [ref](float* out) {
                if (!ref) return false;
                Vector2 p = ref->anchoredPosition();
                out[0] = p.x, out[1] = p.y;
                return true;
            };
            b.set = [ref](const float* in) {
                if (!ref) return false;
                Vector2 p = ref->anchoredPosition();
                if (p.x != in[0] || p.y != in[1]) ref->SetAnchoredPosition(Vector2(in[0], in[1]));
                return true;
            };
            return b;
        }
        Ref<Transform> ref(go->transform());
        b.get = [ref](float* out) {
            if (!ref) return false;
            out[0] = ref->localPosition().x, out[1] = ref->localPosition().y;
            return true;
        };
        b.set = [ref](const float* in) {
            if (!ref) return false;
            Vector3 p = ref->localPosition();
            if (p.x != in[0] || p.y != in[1]) ref->SetLocalPosition(Vector3(in[0], in[1], p.z));
            return true;
        };
        return b;
    });
    AnimatedProperty::Register("sizeDelta", 2, [](GameObject* go) -> std::optional<PropertyBinding> {
        auto* rt = dynamic_cast<RectTransform*>(go->transform());
        if (!rt) return std::nullopt;
        Ref<RectTransform> ref(rt);
        PropertyBinding b;
        b.components = 2;
        b.get = [ref](float* out) {
            if (!ref) return false;
            out[0] = ref->sizeDelta().x, out[1] = ref->sizeDelta().y;
            return true;
        };
        b.set = [ref](const float* in) {
            if (!ref) return false;
            if (ref->sizeDelta().x != in[0] || ref->sizeDelta().y != in[1]) ref->SetSizeDelta(Vector2(in[0], in[1]));
            return true;
        };
        return b;
    });
    return true;
}();

}  // namespace

void UISystem::LayoutTree(GameObject* root) {
    Fitters(root);
    Arrange(root);
}

void UISystem::Layout() {
    (void)kRegistered;
    auto canvases = Canvas::allCanvases();
    for (Canvas* c : canvases) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        c->UpdateRoot();
        LayoutTree(c->gameObject());
    }
}

void UISystem::OnRender() {
    Layout();
    float unscaled = Time::unscaledDeltaTime(), scaled = Time::deltaTime();
    for (Canvas* c : Canvas::allCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) Tints(c->gameObject(), unscaled, scaled);
}

}  // namespace engine
