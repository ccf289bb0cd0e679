/*
 * Keeps a tree of local poses and works out world poses only when they are read. Writers store
 * local values and call MarkDirty, which raises the version and marks the subtree stale; readers
 * go through UpdateWorld, which brings the ancestors up to date first. Hierarchy edits change the
 * parent pointer and the parent's child list together, and correct the version count for the new
 * chain of ancestors.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace kezo::platform {

KEZO_REGISTER(Transform) {}

// Only the local pose is taken over: the copy starts without parent or children, unwatched and
// dirty.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

// The count rises even when the transform is already dirty, so version() shows every write; only
// the stale marking may stop early.
void Transform::MarkDirty() {
    ++ownVersion_;
    if (watched_) NoteWatchedChange();
    MarkWorldStale();
}

void Transform::WatchSubtree() {
    NoteWatchedStructureChange();
    std::vector<Transform*> open{this};
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        t->watched_ = true;
        open.insert(open.end(), t->children_.begin(), t->children_.end());
    }
}

void Transform::MarkWorldStale() {
    if (dirty_) return;  // the descendants are dirty already
    dirty_ = true;
    for (Transform* c : children_)
        c->MarkWorldStale();
}

// With own counts of 1 for a root, 2 for its child and 3 for a grandchild, the grandchild reads 6.
// One write to the root makes that 7.
uint32_t Transform::version() const {
    uint32_t v = 0;
    for (const Transform* t = this; t; t = t->parent_)
        v += t->ownVersion_;
    return v;
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    // Read right to left: a point is scaled, then rotated, then moved.
    Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1), localScale_);
    if (parent_) {
        // Reading the parent's matrix updates the parent first, recursively up to the root, so no
        // clean transform is left below a dirty one.
        world_ = parent_->localToWorldMatrix() * local;
        worldRotation_ = parent_->rotation() * localRotation_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}
Mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
    UpdateWorld();
    return Vec3(world_[3]);
}

void Transform::SetPosition(const Vec3& p) {
    if (parent_)
        localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(p, 1));
    else
        localPosition_ = p;
    MarkDirty();
}

Quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplies axis by axis and ignores rotations: a local 3 under a parent scaled by 2 gives 6.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    return Vec3(localToWorldMatrix() * Vec4(local, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1));
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target this close gives no usable direction, so the rotation is left alone.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // A subtree of height 2 fits under a parent at depth 98 (100 levels); one of height 3 would
    // reach 101 and is refused.
    if (parent && parent->depth() + subtreeHeight() > kMaxDepth) {
        Log::Error("'" + gameObject()->name() + "' cannot be placed under '" + parent->gameObject()->name() +
                   "': objects would nest deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
    }
    // The world pose and version must be read before the parent changes, as both are worked out
    // through the parent chain.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    const uint32_t oldVersion = version();
    if (watched_ || (parent_ && parent_->watched_)) NoteWatchedStructureChange();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    // Watching spreads to the whole moved subtree and is not taken back when it later leaves the
    // watched parent.
    if (parent_ && parent_->watched_ && !watched_) WatchSubtree();
    if (parent_) parent_->children_.push_back(this);
    // The ancestors' counts changed with the chain: re-base so the subtree's versions stay
    // continuous (MarkDirty below then moves them on by one).
    ownVersion_ += oldVersion - version();
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = Vec3(parent_->worldToLocalMatrix() * Vec4(wp, 1));
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * wr);
            Vec3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 becomes a local 3. An axis the parent
            // flattens to 0 gets 0, which avoids dividing by zero.
            localScale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    MarkDirty();
    GameObject* g = gameObject();
    // Templates skip this step. An object moved to the top level keeps the home it had.
    if (g && !g->isTemplate()) {
        // Moving under another parent can change whether the object is active.
        if (parent_ && parent_->gameObject()->home() != g->home() && !parent_->gameObject()->isTemplate())
            g->SetHome(parent_->gameObject()->home());
        CurrentWorld().OnActiveChanged(g);
    }
}

int Transform::depth() const {
    int levels = 1;
    for (const Transform* t = parent_; t; t = t->parent_)
        ++levels;
    return levels;
}

int Transform::subtreeHeight() const {
    int below = 0;
    for (const Transform* c : children_)
        below = std::max(below, c->subtreeHeight());
    return below + 1;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index];
}

// Empty and "." parts are skipped, so an empty path returns this transform. Each level takes the
// first child with the name and does not go back: if only the second of two "Arm" children has a
// "Hand", "Arm/Hand" gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        const Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

// A match deep under the first child wins over a direct second child of that name. This
// transform's own name is not tested.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->gameObject()->name() == name) return c;
        if (Transform* t = c->FindDeep(name)) return t;
    }
    return nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself; nullptr gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    if (watched_) NoteWatchedStructureChange();
    auto& list = parent_->children_;
    std::erase(list, this);
    // Clamped after the removal, so the index counts among the other siblings: in A, B, C, moving
    // A to 1 gives B, A, C, and to 2 gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // Far beyond any real child count; the clamp turns it into the end of the list.
    SetSiblingIndex(1 << 30);
}

// Changes children_, so a caller must not be iterating over that list meanwhile.
void Transform::DetachChildForDestroy(Transform* child) {
    const uint32_t oldVersion = child->version();
    if (watched_ || child->watched_) NoteWatchedStructureChange();
    std::erase(children_, child);
    child->parent_ = nullptr;
    // A child with own count 4 under a parent reading 6 showed 10; its own count becomes 10.
    child->ownVersion_ += oldVersion - child->version();  // a detach alone moves nothing
}

}  // namespace kezo::platform
