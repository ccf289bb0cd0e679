/*
 * Works out a UI rectangle from its parent's rectangle and keeps the Transform's local position in
 * step with the layout values. Sizes are computed on demand: rect() asks ParentRect(), which asks
 * the parent's rect(), and so on up the hierarchy. Each setter first takes in any outside move,
 * notes a watched change if its value differs, stores it and then writes the Transform. The
 * utility functions at the end turn a screen point into a ray, meet it with the rectangle's plane
 * and express the hit in the rectangle's own units.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/render/CameraMath.h"
#include "platform/ui/UIKinds.h"

namespace kezo::platform {

// Copies written_ and hasWritten_ together with the layout values, so the copy judges outside
// moves against the same last known position.
RectTransform::RectTransform(const RectTransform& other) = default;

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    // Only the five layout values are listed; written_ and hasWritten_ are bookkeeping that
    // ApplyToTransform sets up again.
    t.Field("anchorMin", &RectTransform::anchorMin_);
    t.Field("anchorMax", &RectTransform::anchorMax_);
    t.Field("pivot", &RectTransform::pivot_);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition_);
    t.Field("sizeDelta", &RectTransform::sizeDelta_);
}

KEZO_REGISTER(RectTransform) {
    RectTransform::Reflect(t);
    // What shows a rectangle hangs from it: answers worked out from the UI's rectangles (the
    // playable area) are kept until one of them changes.
    t.WatchesTransform();
}

UIRect RectTransform::ParentRect() const {
    Transform* t = transform();
    Transform* parent = t ? t->parent() : nullptr;
    // With an empty parent rectangle the anchors contribute nothing, so the size is just
    // sizeDelta_.
    if (!parent) return {};
    RectTransform* rt = FindRectTransform(parent->gameObject());
    return rt ? rt->rect() : UIRect{};
}

UIRect RectTransform::rect() const {
    return RectIn(ParentRect());
}

UIRect RectTransform::RectIn(const UIRect& parent) const {
    // With a parent 200 wide, anchors 0.25 and 0.75 and a sizeDelta of 20, the width is 0.5 * 200
    // + 20 = 120; a pivot of 0.5 then puts the left edge at -60.
    Vec2 size = (anchorMax_ - anchorMin_) * parent.size() + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::ReferencePoint(const UIRect& parent) const {
    // The pivot picks a point between the two anchors: for a parent from -100 to 100 with anchors
    // 0.25 and 0.75, a is -50 and b is 50, so pivot 0.5 gives 0 and pivot 0 gives -50.
    Vec2 a = parent.min() + anchorMin_ * parent.size();
    Vec2 b = parent.min() + anchorMax_ * parent.size();
    return a + (b - a) * pivot_;
}

void RectTransform::SyncFromTransform() const {
    // Until the first ApplyToTransform the layout values rule, and whatever position the Transform
    // holds is not read back.
    if (!hasWritten_) return;
    Transform* t = transform();
    if (!t) return;
    const Vec3& local = t->localPosition();
    // Exact comparison works because written_ holds the very value last stored or seen. Depth is
    // left out, since the layout does not control z.
    if (local.x == written_.x && local.y == written_.y) return;
    // Inverse of the sum in ApplyToTransform: a local x of 30 with the reference point at -50
    // becomes an anchored x of 80.
    anchoredPosition_ = Vec2(local.x, local.y) - ReferencePoint(ParentRect());
    written_ = local;
}

void RectTransform::SyncFromTransform(const UIRect& parent) const {
    if (!hasWritten_) return;
    Transform* t = transform();
    if (!t) return;
    const Vec3& local = t->localPosition();
    if (local.x == written_.x && local.y == written_.y) return;
    anchoredPosition_ = Vec2(local.x, local.y) - ReferencePoint(parent);
    written_ = local;
}

Vec2 RectTransform::anchoredPosition() const {
    SyncFromTransform();
    return anchoredPosition_;
}

void RectTransform::ApplyToTransform() {
    ApplyToTransform(ParentRect());
}

void RectTransform::ApplyToTransform(const UIRect& parent) {
    Transform* t = transform();
    if (!t) return;
    // An outside move has to be absorbed before the target is computed, or the write below would
    // undo it.
    SyncFromTransform(parent);
    Vec3 local = t->localPosition();
    Vec2 want = ReferencePoint(parent) + anchoredPosition_;
    // Only x and y are replaced, so z survives, and an element already in place causes no
    // Transform write.
    if (local.x != want.x || local.y != want.y) {
        local.x = want.x;
        local.y = want.y;
        t->SetLocalPosition(local);
    }
    // Recorded even when nothing was written, so that the next sync has a position to compare
    // with.
    written_ = local;
    hasWritten_ = true;
}

void RectTransform::SetAnchorMin(const Vec2& v) {
    // An outside move must be converted while the old anchors still hold; with the new ones the
    // same local position would give another anchoredPosition_. The other setters sync first for
    // the same kind of reason.
    SyncFromTransform();
    if (anchorMin_ != v) Transform::NoteWatchedChange();
    anchorMin_ = v;
    ApplyToTransform();
}

void RectTransform::SetAnchorMax(const Vec2& v) {
    SyncFromTransform();
    if (anchorMax_ != v) Transform::NoteWatchedChange();
    anchorMax_ = v;
    ApplyToTransform();
}

void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    SyncFromTransform();
    if (anchorMin_ != min || anchorMax_ != max) Transform::NoteWatchedChange();
    anchorMin_ = min;
    anchorMax_ = max;
    ApplyToTransform();
}

void RectTransform::SetPivot(const Vec2& v) {
    SyncFromTransform();
    if (pivot_ != v) Transform::NoteWatchedChange();
    pivot_ = v;
    ApplyToTransform();
}

void RectTransform::SetSizeDelta(const Vec2& v) {
    SyncFromTransform();
    if (sizeDelta_ != v) Transform::NoteWatchedChange();
    sizeDelta_ = v;
    ApplyToTransform();
}

void RectTransform::SetAnchoredPosition(const Vec2& v) {
    // Without this, the sync inside ApplyToTransform would find a pending outside move and
    // overwrite the value being set.
    SyncFromTransform();
    if (anchoredPosition_ != v) Transform::NoteWatchedChange();
    anchoredPosition_ = v;
    ApplyToTransform();
}

Vec2 RectTransform::offsetMin() const {
    // The anchor span cancels out, leaving the distance from the lower-left anchor: position 0,
    // sizeDelta 100 and pivot 0.5 give -50.
    return anchoredPosition() - sizeDelta_ * pivot_;
}

Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + sizeDelta_ * (Vec2(1) - pivot_);
}

void RectTransform::SetOffsetMin(const Vec2& v) {
    // Moves the lower-left corner and leaves the upper-right one where it is. With position 0,
    // sizeDelta 100 and pivot 0.5, going from -50 to -30 is a change of 20: sizeDelta becomes 80,
    // the position 10, and offsetMax stays 50.
    Vec2 change = v - offsetMin();
    // Noted here because SetAnchoredPosition sees only the position, which does not move when the
    // pivot is 1 although the size does.
    if (change != Vec2(0)) Transform::NoteWatchedChange();
    sizeDelta_ -= change;
    SetAnchoredPosition(anchoredPosition_ + change * (Vec2(1) - pivot_));
}

void RectTransform::SetOffsetMax(const Vec2& v) {
    // offsetMax() has already synced anchoredPosition_, so the sum below starts from the current
    // position.
    Vec2 change = v - offsetMax();
    if (change != Vec2(0)) Transform::NoteWatchedChange();
    sizeDelta_ += change;
    SetAnchoredPosition(anchoredPosition_ + change * pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    if (axis != 0 && axis != 1) return;
    Vec2 parent = ParentRect().size();
    Vec2 delta = sizeDelta_;
    // Solves the size formula of RectIn for sizeDelta: 150 units in a parent of 200 with anchors
    // 0.25 and 0.75 needs 150 - 100 = 50.
    delta[axis] = size - parent[axis] * (anchorMax_[axis] - anchorMin_[axis]);
    SetSizeDelta(delta);
}

std::array<Vec3, 4> RectTransform::Corners(const UIRect& r) {
    return {Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0), Vec3(r.x + r.width, r.y + r.height, 0),
            Vec3(r.x + r.width, r.y, 0)};
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
    return Corners(rect());
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vec3, 4> c = GetLocalCorners();
    // Without a Transform the corners stay in local units.
    if (Transform* t = transform())
        for (Vec3& p : c)
            p = t->TransformPoint(p);
    return c;
}

// ---- RectTransformUtility ------------------------------------------------------------------

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect,
                                                              const Vec2& screenPoint,
                                                              const CameraView* camera, Vec3& worldPoint) {
    if (!rect || !rect->transform()) return false;
    Ray ray;
    if (camera) {
        ray = camera->ScreenPointToRay(screenPoint);
    } else {
        // World space is screen pixels here, so the ray starts at the pixel itself and runs
        // straight along z.
        ray.origin = Vec3(screenPoint.x, screenPoint.y, 0);
        ray.direction = Vec3(0, 0, 1);
    }
    Transform* t = rect->transform();
    // Which side the normal points to does not matter, because its sign cancels in the division
    // below.
    Vec3 normal = t->rotation() * Vec3(0, 0, -1);
    float denom = glm::dot(normal, ray.direction);
    // A ray almost parallel to the plane has no usable hit, and dividing by this value would blow
    // up.
    if (std::abs(denom) < 1e-6f) return false;
    float distance = glm::dot(t->position() - ray.origin, normal) / denom;
    // A camera cannot see behind itself; an overlay's screen plane has no "behind".
    if (camera && distance < 0) return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect,
                                                              const Vec2& screenPoint,
                                                              const CameraView* camera, Vec2& localPoint) {
    Vec3 world;
    // On failure localPoint keeps its old value, so callers must check the result.
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    Vec3 local = rect->transform()->InverseTransformPoint(world);
    localPoint = Vec2(local.x, local.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, const Vec2& screenPoint,
                                                        const CameraView* camera) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    // Both the point and rect() are relative to the pivot, so they compare directly.
    return rect->rect().Contains(local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const CameraView* camera, const Vec3& worldPoint) {
    if (!camera) return Vec2(worldPoint.x, worldPoint.y);
    Vec3 s = camera->WorldToScreenPoint(worldPoint);
    return Vec2(s.x, s.y);
}

}  // namespace kezo::platform
