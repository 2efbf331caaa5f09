/*
 * Keeps each object's local pose as the source of truth and derives the world pose from it on
 * demand. Setters change local values and mark the whole subtree dirty; getters rebuild the cached
 * matrix and rotation, ancestors first. World-space setters convert through the parent and end in
 * the same marking step. The hierarchy itself lives in the GameObjects' child lists and the
 * scene's root list, which own the objects, so reparenting and reordering move ownership between
 * or within those lists.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

ENGINE_COMPONENT(Transform, Component) {}

void Transform::MarkWorldDirty() {
    // Every descendant's world pose moves with this one, so every version moves, even where the
    // subtree is still dirty from an earlier move that nobody has read yet.
    hasChanged = true;
    ++worldVersion_;
    worldDirty_ = true;
    if (GameObject* go = gameObject())
        for (auto& child : go->children_) child->transform_->MarkWorldDirty();
}

// Relies on MarkWorldDirty reaching every descendant: a clean flag here means no ancestor has
// moved since, so the early return needs no look at the parent.
void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    Transform* p = parent();
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (p) {
        p->UpdateWorld();
        // Parent on the left, so the local transform applies first: local (1,0,0) under a parent
        // at (10,0,0) with scale 2 lands at (12,0,0).
        localToWorld_ = p->localToWorld_ * local;
        // Tracked apart from the matrix, whose axes also carry scale and so do not give the
        // rotation directly.
        worldRotation_ = p->worldRotation_ * localRotation_;
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    worldDirty_ = false;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return localToWorld_;
}

Vector3 Transform::position() const {
    UpdateWorld();
    return Vector3(localToWorld_.m03, localToWorld_.m13, localToWorld_.m23);
}

void Transform::SetPosition(const Vector3& p) {
    Transform* par = parent();
    // The reverse of the step in UpdateWorld: world (12,0,0) under a parent at (10,0,0) with scale
    // 2 is stored as (1,0,0).
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    Transform* par = parent();
    // World rotation is parent * local, so the parent's inverse has to go on the left.
    SetLocalRotation(par ? Quaternion::Inverse(par->rotation()) * q : q);
}

// Sets both fields before marking, so the subtree is walked once rather than twice.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    Transform* par = parent();
    if (par) {
        localPosition_ = par->InverseTransformPoint(p);
        localRotation_ = Quaternion::Inverse(par->rotation()) * q;
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    MarkWorldDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalising keeps rounding errors from building up when rotations are applied over and over.
    localRotation_ = q.normalized();
    MarkWorldDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkWorldDirty();
}

// Multiplies scales axis by axis and ignores rotations, so it is exact only while no rotated
// object sits under a non-uniform scale.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent(); p; p = p->parent()) s = Vector3::Scale(s, p->localScale_);
    return s;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return localToWorldMatrix().inverse().MultiplyVector(v);
}

// Distances are world units in both modes, since Self only turns the vector. Under an unrotated
// parent with scale 2, moving by (1,0,0) changes the local position by 0.5.
void Transform::Translate(const Vector3& t, Space space) {
    if (space == Space::World)
        SetPosition(position() + t);
    else
        SetPosition(position() + TransformDirection(t));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    Quaternion r = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

// Swings the offset from the pivot and turns the object by the same angle. An object at (5,0,0)
// turned 180 degrees about the y axis through (2,0,0) has offset (3,0,0), which becomes (-3,0,0),
// and ends at (-1,0,0).
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 offset = position() - point;
    SetPositionAndRotation(point + q * offset, q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
    GameObject* go = gameObject();
    return go && go->parent_ ? go->parent_->transform_ : nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children_.size()); }

Transform* Transform::GetChild(int index) const {
    auto& c = gameObject()->children_;
    if (index < 0 || index >= static_cast<int>(c.size())) {
        Debug::LogError("Transform child out of bounds");
        return nullptr;
    }
    return c[static_cast<size_t>(index)]->transform_;
}

// Takes one name per round: "A/B" looks for A among the children, then for B below it. An empty
// path gives this transform. Among siblings with the same name the first wins, and the search does
// not go back to try the others.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : t->gameObject()->children_) {
            if (child->name() == head) {
                next = child->transform_;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// A transform counts as its own child here; SetParent depends on that to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform* p) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == p) return true;
    return false;
}


int Transform::GetSiblingIndex() const {
    GameObject* go = gameObject();
    const auto& siblings = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == go) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    auto& siblings = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
    int from = GetSiblingIndex();
    // The index is the final position, counted after removal: moving A to 2 in [A,B,C] leaves
    // [B,C], then gives [B,C,A].
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from == index) return;
    auto owned = std::move(siblings[static_cast<size_t>(from)]);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + index, std::move(owned));
    if (go->parent_) go->parent_->transform_->hasChanged = true;
}

// Any index past the end is clamped to the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    GameObject* np = newParent ? newParent->gameObject() : nullptr;
    if (np == go->parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("Cannot make '" + go->name() + "' a child of its own descendant");
        return;
    }
    // Must be read before the relinking below, because these getters go through the current
    // parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    auto& from = go->parent_ ? go->parent_->children_ : go->scene_->roots_;
    std::unique_ptr<GameObject> owned;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->get() == go) {
            // Ownership is taken out before the erase, which would otherwise destroy the object.
            owned = std::move(*it);
            from.erase(it);
            break;
        }
    }
    // Nothing has been changed yet if the object was not in its list.
    if (!owned) return;
    if (go->parent_) go->parent_->transform_->hasChanged = true;
    go->parent_ = np;
    // An object detached to the root stays in its present scene; under a new parent its whole
    // subtree takes that parent's scene.
    Scene* scene = np ? np->scene_ : go->scene_;
    if (scene != go->scene_) {
        auto setScene = [&](auto& self, GameObject* o) -> void {
            o->scene_ = scene;
            for (auto& c : o->children_) self(self, c.get());
        };
        setScene(setScene, go);
    }
    if (np)
        np->children_.push_back(std::move(owned));
    else
        scene->roots_.push_back(std::move(owned));

    if (worldPositionStays) {
        if (newParent) {
            localPosition_ = newParent->InverseTransformPoint(worldPos);
            localRotation_ = (Quaternion::Inverse(newParent->rotation()) * worldRot).normalized();
            Vector3 ps = newParent->lossyScale();
            // A world scale of 4 under a parent scale of 2 is stored as 2. An axis where the
            // parent's scale is 0 gets 0, avoiding the division.
            localScale_ = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                  ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    worldDirty_ = false;  // force full propagation below
    MarkWorldDirty();

    // A root has no parent to switch it off, so only its own flag counts. This comes after
    // relinking, so that code run by the activation change finds the new parent and pose.
    bool parentActive = np ? np->activeInHierarchy_ : true;
    bool shouldBeActive = parentActive && go->activeSelf_;
    if (Runtime::Exists()) {
        if (shouldBeActive && !go->activeInHierarchy_)
            Runtime::Current().ActivateHierarchy(go);
        else if (!shouldBeActive && go->activeInHierarchy_)
            Runtime::Current().DeactivateHierarchy(go);
    }
}

// Each SetParent call takes the child out of this list, which ends the loop. Working from the
// back, children A, B, C join the scene's roots as C, B, A.
void Transform::DetachChildren() {
    GameObject* go = gameObject();
    while (!go->children_.empty()) go->children_.back()->transform_->SetParent(nullptr, true);
}

}  // namespace engine
