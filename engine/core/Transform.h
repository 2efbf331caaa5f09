#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy (child order
// included). World values are cached and recomputed when the transform or an ancestor moved.

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    Transform() = default;

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }

    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }
    void SetUp(const Vector3& u) { SetRotation(Quaternion::FromToRotation(Vector3::up(), u)); }
    void SetRight(const Vector3& r) { SetRotation(Quaternion::FromToRotation(Vector3::right(), r)); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& t, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const;
    // Moves this object under `parent` (null: the root of its scene). With worldPositionStays
    // the world pose is kept; otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    // Finds a descendant by a path of names relative to this transform ("Body/Wheel FL").
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* parent) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Bumps whenever the world pose of this transform may have changed (its own or an
    // ancestor's move); systems that mirror poses (physics, rendering) compare it.
    std::uint64_t worldVersion() const { return worldVersion_; }
    bool hasChanged = true;

private:
    friend class GameObject;
    friend class InstantiateAccess;
    void MarkWorldDirty();
    void UpdateWorld() const;

    Vector3 localPosition_ = Vector3::zero();
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    mutable Matrix4x4 localToWorld_ = Matrix4x4::identity();
    mutable Quaternion worldRotation_ = Quaternion::identity();
    mutable bool worldDirty_ = true;
    std::uint64_t worldVersion_ = 1;
};

}  // namespace engine
