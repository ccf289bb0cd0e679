#pragma once
// A skeleton: named bones in a hierarchy, each with a rest local position (world units, in the
// parent bone's space) and rest local rotation. Parents always come before their children, so a
// front-to-back walk visits a bone after its parent.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace kezo::platform {

struct Bone {
    std::string name;
    int parent = -1;  // index of the parent bone, -1 for a root
    Vec3 restPosition{0};
    Quat restRotation = IdentityQuat();
    bool attachment = false;  // a mount point (cap, back piece, weapon grip) that clips do not pose
};

class Skeleton {
  public:
    Skeleton() = default;
    explicit Skeleton(std::string name) : name_(std::move(name)) {}

    // Adds a bone under `parent` (-1 for a root) and returns its index, or -1 when the name is
    // taken or the parent index is not an existing bone.
    int AddBone(std::string name, int parent, const Vec3& restPosition, const Quat& restRotation,
                bool attachment = false);

    // Index of the bone with this name, or -1.
    int FindBone(std::string_view name) const;
    int boneCount() const { return static_cast<int>(bones_.size()); }
    const Bone& bone(int index) const { return bones_[static_cast<size_t>(index)]; }
    const std::vector<Bone>& bones() const { return bones_; }
    const std::string& name() const { return name_; }

    // Model-space transforms of every bone for the given local rotations (one per bone) and
    // local position offsets from rest (one per bone, or null for none). Outputs hold boneCount entries.
    void ComputeModelSpace(const Quat* localRotations, const Vec3* positionOffsets, Vec3* modelPositions,
                           Quat* modelRotations) const;

  private:
    std::string name_;
    std::vector<Bone> bones_;
};

}  // namespace kezo::platform
