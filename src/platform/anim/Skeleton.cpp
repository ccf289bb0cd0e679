/*
 * Holds the bone tree and turns a pose of local rotations into model space; a helper names the
 * kind of value an AnimValue holds. AddBone admits only parents already in the list, and
 * ComputeModelSpace relies on that order to finish in one pass.
 */
#include "platform/anim/Skeleton.h"

#include "platform/anim/AnimValue.h"

namespace kezo::platform {

const char* AnimValueKind(const AnimValue& value) {
    // Cases follow the order of the alternatives in AnimValue; reordering those must change this
    // switch too.
    switch (value.index()) {
        case 1:
            return "string";
        case 2:
            return "float";
        case 3:
            return "int";
        default:
            return "none";
    }
}

int Skeleton::AddBone(std::string name, int parent, const Vec3& restPosition, const Quat& restRotation,
                      bool attachment) {
    if (name.empty() || FindBone(name) >= 0) return -1;
    // With 3 bones present, valid parents run from -1 (a root) to 2, which also rules out cycles.
    if (parent < -1 || parent >= boneCount()) return -1;
    Bone b;
    b.name = std::move(name);
    b.parent = parent;
    b.restPosition = restPosition;
    b.restRotation = glm::normalize(restRotation);
    b.attachment = attachment;
    bones_.push_back(std::move(b));
    return boneCount() - 1;
}

int Skeleton::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void Skeleton::ComputeModelSpace(const Quat* localRotations, const Vec3* positionOffsets,
                                 Vec3* modelPositions, Quat* modelRotations) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        const Bone& b = bones_[i];
        Vec3 local = b.restPosition + (positionOffsets ? positionOffsets[i] : Vec3(0));
        if (b.parent < 0) {
            modelPositions[i] = local;
            // The rest rotation is not applied here, so localRotations must already include it.
            modelRotations[i] = localRotations[i];
        } else {
            const size_t p = static_cast<size_t>(b.parent);
            // A parent at (0, 1, 0) turned 90 degrees about Z puts a child offset of (1, 0, 0) at
            // (0, 2, 0).
            modelPositions[i] = modelPositions[p] + modelRotations[p] * local;
            modelRotations[i] = modelRotations[p] * localRotations[i];
        }
    }
}

}  // namespace kezo::platform
