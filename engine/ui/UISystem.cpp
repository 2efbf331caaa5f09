#include "engine/ui/UISystem.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimatedProperty.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/ui/UICamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIRenderer.h"

namespace engine {

namespace {

// Whether a component's class derives from T is the same answer for every component of that
// class: the classes that do not (most components of a UI object, for the layout's lookups) are
// kept, so the cast that fails runs once per class rather than once per component and frame.
// Layout runs on the game thread only.
template <class T>
T* LayoutCast(Component* c) {
    static std::unordered_set<const std::type_info*> notT;
    const std::type_info* type = &typeid(*c);
    if (notT.contains(type)) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) notT.insert(type);
    return t;
}

// Calls `f` on each component of type T other than the transform (no list is made: layout runs
// every frame, and the transform, always the first component, is never what it looks for).
template <class T, class F>
void EachComponent(GameObject* go, F&& f) {
    static_assert(!std::is_base_of_v<Transform, T>);
    const auto& all = go->components();
    for (size_t i = 1; i < all.size(); ++i)
        if (auto* t = LayoutCast<T>(all[i].get())) f(*t);
}

void Fitters(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    for (auto& child : go->childObjects()) Fitters(child.get());
    EachComponent<ContentSizeFitter>(go, [](ContentSizeFitter& f) {
        if (f.enabled()) f.Fit();
    });
}

void Arrange(GameObject* go) {
    if (auto* rt = ComponentCast<RectTransform>(go->transform())) rt->Sync();
    if (!go->activeInHierarchy()) return;
    EachComponent<LayoutGroup>(go, [](LayoutGroup& g) {
        if (g.enabled()) g.Arrange();
    });
    for (auto& child : go->childObjects()) Arrange(child.get());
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
        if (auto* rt = ComponentCast<RectTransform>(go->transform())) {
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
        auto* rt = ComponentCast<RectTransform>(go->transform());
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

// The active UI element called `name` (front-most canvas first), as a screen point.
GameObject* FindUIObject(GameObject* go, const std::string& name) {
    if (!go->activeInHierarchy()) return nullptr;
    if (go->name() == name && ComponentCast<RectTransform>(go->transform())) return go;
    for (auto& child : go->childObjects())
        if (GameObject* found = FindUIObject(child.get(), name)) return found;
    return nullptr;
}

std::optional<Vector2> UITargetCentre(const std::string& name) {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::allCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Overlays are in front; then the higher sorting order.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
        if (a->drawsAsOverlay() != b->drawsAsOverlay()) return a->drawsAsOverlay();
        return a->sortingOrder > b->sortingOrder;
    });
    for (Canvas* c : roots) {
        GameObject* go = FindUIObject(c->gameObject(), name);
        if (!go) continue;
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->Sync();
        Vector2 centre = rt->rect().center();
        return UICamera::WorldToScreen(c->eventCamera(), rt->TransformPoint(Vector3(centre.x, centre.y, 0)));
    }
    return std::nullopt;
}

}  // namespace

UISystem::UISystem() : renderer_(std::make_unique<UIRenderer>()) {
    // Scripted input can aim at UI elements by name ({"do":"tap","target":"PlayButton"}).
    InputScript::SetTargetResolver([](const std::string& name) -> std::optional<Vector2> {
        Canvas::ForceUpdateCanvases();
        return UITargetCentre(name);
    });
}
UISystem::~UISystem() = default;

void UISystem::LayoutTree(GameObject* root) {
    if (ContentSizeFitter::AnyExist()) Fitters(root);
    Arrange(root);
}

void UISystem::Layout() {
    (void)kRegistered;
    // Layout never enables or disables canvases, so the list is stable here.
    for (Canvas* c : Canvas::allCanvases()) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        c->UpdateRoot();
        LayoutTree(c->gameObject());
    }
}

void UISystem::OnRender() {
    Layout();
    Graphic::UpdateTints(Time::unscaledDeltaTime(), Time::deltaTime());
    renderer_->Draw();
}

}  // namespace engine
