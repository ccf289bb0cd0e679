#pragma once
// Position, rotation and scale of a game object, and the object hierarchy. Every game object has
// exactly one. Rotations are quaternions; Euler angles are degrees (see Math.h).
#include <atomic>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kezo::platform {

class Transform : public Component {
    KEZO_COMPONENT(Transform)
  public:
    Transform() = default;
    Transform(const Transform& other);

    // ---- Local (relative to the parent) ----
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    // ---- World ----
    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
    // World scale, ignoring skew.
    Vec3 lossyScale() const;
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    // Moves by `delta` in world space.
    void Translate(const Vec3& delta) { SetPosition(position() + delta); }
    // Turns by Euler degrees in local space.
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEuler(eulerDegrees)); }
    // Turns so that forward points at `target`.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));

    // ---- Hierarchy ----
    Transform* parent() const { return parent_; }
    // Objects nest at most this many levels (a root is level 1). Walks over a hierarchy recurse
    // once a level, so a deeper tree is refused where it would be made.
    static constexpr int kMaxDepth = 100;
    // Re-parents; with `worldPositionStays` the world pose is kept, else the local one. A move
    // that would make a cycle, or nest the subtree deeper than kMaxDepth (an error line), is not made.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // The level of this transform: 1 for a root.
    int depth() const;
    // Levels of this transform's subtree: 1 for a transform without children.
    int subtreeHeight() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A descendant by slash-separated path of names ("Model/Hips/Hand"), or nullptr.
    Transform* Find(std::string_view path) const;
    // The first descendant (depth first) with this name, or nullptr.
    Transform* FindDeep(std::string_view name) const;
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    // Increases whenever this transform's world pose may have changed (its own or an ancestor's
    // write), so systems such as physics can see moved objects. Costs one step per ancestor.
    uint32_t version() const;

    // ---- Watched subtrees ----
    // A watched transform (a UI element's, its subtree's and whatever is later put under it)
    // counts every change that can move, reshape, show or hide what hangs from it: a write to its
    // pose, a change of its parent, children or sibling order, its object's activation, a
    // component added or removed. Code that keeps an answer worked out from watched objects
    // compares watchedChanges() to when it worked it out instead of walking them again. Writes to
    // an unwatched ancestor are not counted (version() shows those).
    bool watched() const { return watched_; }
    // Watches this transform and every descendant.
    void WatchSubtree();
    static uint64_t watchedChanges() { return watchedChanges_.load(std::memory_order_relaxed); }
    // For changes to a watched object that the transform cannot see (a UI rectangle's values).
    static void NoteWatchedChange() { watchedChanges_.fetch_add(1, std::memory_order_relaxed); }
    // The changes above that alter which watched objects there are and how they hang together:
    // activation, a destroy asked for, components, parents, children and their order (not poses
    // or rectangle values). Each is counted in watchedChanges() too.
    static uint64_t watchedStructureChanges() { return watchedStructure_.load(std::memory_order_relaxed); }
    static void NoteWatchedStructureChange() {
        watchedStructure_.fetch_add(1, std::memory_order_relaxed);
        NoteWatchedChange();
    }

    // Engine use: removes a child without re-parenting logic.
    void DetachChildForDestroy(Transform* child);

  private:
    void MarkDirty();
    void MarkWorldStale();
    void UpdateWorld() const;

    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // A dirty transform has only dirty descendants: every world-pose read cleans the ancestors
    // first. Marking can therefore stop at the first transform already dirty.
    mutable bool dirty_ = true;
    mutable Mat4 world_{1};
    mutable Quat worldRotation_{1, 0, 0, 0};
    // The version is this count summed (wrapping) over the transform and its ancestors, so a
    // write bumps a whole subtree without visiting it.
    uint32_t ownVersion_ = 1;
    bool watched_ = false;
    static inline std::atomic<uint64_t> watchedChanges_{0};
    static inline std::atomic<uint64_t> watchedStructure_{0};
};

}  // namespace kezo::platform
