#pragma once
// The transform of a UI element: a rectangle placed relative to its parent's rectangle by
// anchors (fractions of the parent rectangle that the corners follow), a pivot (the point of
// the rectangle that the position and rotations refer to), an anchored position (the pivot's
// offset from the anchor reference point) and a size delta (what the rectangle adds to the
// distance between its anchors). Local rotation and scale come from the Transform.
//
// Adding a RectTransform to an object replaces its plain Transform, keeping its pose. The
// anchored position is kept when the parent rectangle changes size (a screen resize, a layout),
// and moving the element through the plain Transform API moves its anchored position.
// The root of a screen-space canvas gets its size from the canvas.

#include <array>

#include "engine/core/Transform.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Camera;

class RectTransform final : public Transform {
public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class Axis { Horizontal, Vertical };

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    Vector3 anchoredPosition3D() const;
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    // Offsets of the corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space (the pivot at the origin).
    Rect rect() const;
    // Sets the size along an axis, as far as the anchors allow (keeps the anchors).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;

    // Keeps the anchored position when the parent rectangle moved or changed size, and picks up
    // moves made through the Transform API. The UI calls this before using positions.
    void Sync() const;

    // For the owning canvas: the size a screen-space root rectangle takes (its position and
    // scale are set by the canvas too).
    void SetDrivenSize(Vector2 size);
    void ClearDrivenSize();
    bool driven() const { return driven_; }

    // Data and copies set the anchored position before the hierarchy is complete; it applies
    // at the first sync.
    void SetAnchoredPositionDeferred(Vector2 v);

    // The parent's rectangle in the parent's local space (a root without a parent rectangle
    // counts as a rectangle of its own size around the origin).
    Rect ParentRect() const;

private:
    template <class Change>
    void KeepingAnchoredPosition(Change change);
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.f, 100.f};
    mutable Vector2 lastRef_;
    mutable Vector2 lastWritten_;
    mutable bool synced_ = false;
    // A new element sits at its anchors (anchored position 0) unless it was placed through the
    // Transform API before its first sync.
    mutable bool hasPending_ = true;
    mutable bool pendingIsDefault_ = true;
    mutable Vector2 pendingAnchored_;
    bool driven_ = false;
    Vector2 drivenSize_;

    friend struct RectTransformFields;
};

// Screen point <-> UI conversions. `camera` is null for screen-space overlay canvases.
class RectTransformUtility {
public:
    // Whether a screen point (pixels from the bottom left) is inside the rectangle.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera = nullptr);
    // The point of the rectangle's plane under a screen point, in its local space. False when
    // the plane cannot be reached (seen edge-on or behind the camera).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& localPoint);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& worldPoint);
    static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& world);
};

}  // namespace engine
