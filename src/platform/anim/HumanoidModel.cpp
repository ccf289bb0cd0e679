/*
 * Builds a figure from primitive shapes that hang on a skeleton's bones. BuildHumanoidModel
 * creates one object per bone, places it by the look's proportions, then gives a renderer the
 * results of BuildHumanoidMaterials and BuildHumanoidParts. Two links hold these together: parts
 * name their bone by string, and they pick their material by a Slot index into the material list.
 */
#include "platform/anim/HumanoidModel.h"

#include "platform/anim/Skeleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"

namespace kezo::platform {

namespace {

// The values index the list from BuildHumanoidMaterials. A new slot needs an entry at the same
// place in both arrays there and a higher loop count.
enum Slot { kSkin, kHair, kTop, kBottoms, kGloves, kShoes, kAccent };

void Add(ArticulatedMesh& m, const char* name, const char* bone, PrimitiveType shape, Vec3 position,
         Vec3 size, int material, Vec3 euler = Vec3(0)) {
    ModelPart p;
    p.name = name;
    p.bone = bone;
    p.mesh = Mesh::Primitive(shape);
    p.position = position;
    p.rotation = QuatFromEuler(euler);
    // Capsules and cylinders are 2 long along Y at unit scale: halve the length.
    const bool tall = shape == PrimitiveType::Capsule || shape == PrimitiveType::Cylinder;
    // size is the wanted full extent: an upper arm with size.y 0.32 gets scale 0.16, and 2 x 0.16
    // is 0.32 again.
    p.scale = tall ? Vec3(size.x, size.y * 0.5f, size.z) : size;
    p.material = material;
    m.parts.push_back(std::move(p));
}

}  // namespace

std::shared_ptr<ArticulatedMesh> BuildHumanoidParts(const HumanoidLook& look) {
    auto m = std::make_shared<ArticulatedMesh>();
    m->name = "Humanoid";
    // bulk thickens torso and limb parts in X and Z and leaves their lengths alone; only the
    // shoulder spheres grow on every axis. Hands and feet ignore it.
    const float b = look.bulk;
    const float h = look.headSize;
    // bareArms affects the shoulders and upper arms only; the lower arms are skin in either case.
    const int sleeve = look.bareArms ? kSkin : kTop;
    using P = PrimitiveType;
    Add(*m, "Hips", "pelvis", P::Box, {0, -0.01f, 0}, {0.31f * b, 0.17f, 0.19f * b}, kBottoms);
    Add(*m, "Belt", "pelvis", P::Box, {0, 0.07f, 0}, {0.32f * b, 0.04f, 0.2f * b}, kAccent);
    Add(*m, "Belly", "spine", P::Box, {0, 0.1f, 0}, {0.29f * b, 0.22f, 0.18f * b}, kTop);
    // The chest widens by the same factor that BuildHumanoidModel applies to the shoulder and
    // upper arm bones, so torso and arms move out together. At bulk 1 and shoulders 1.2 the width
    // is 0.38 x 1.2 = 0.456.
    Add(*m, "Chest", "chest", P::Box, {0, 0.12f, 0.005f}, {0.38f * b * look.shoulders, 0.27f, 0.21f * b},
        kTop);
    Add(*m, "Neck", "neck", P::Cylinder, {0, 0.04f, 0}, {0.085f * b, 0.1f, 0.085f * b}, kSkin);
    // Vertical offsets on the head bone scale with h along with the sizes, so hair and nose keep
    // their height on a larger or smaller head.
    Add(*m, "Head", "head", P::Sphere, {0, 0.12f * h, 0.01f}, {0.2f * h, 0.24f * h, 0.22f * h}, kSkin);
    Add(*m, "Hair", "head", P::Sphere, {0, 0.16f * h, -0.025f}, {0.21f * h, 0.2f * h, 0.21f * h}, kHair);
    Add(*m, "Nose", "head", P::Box, {0, 0.11f * h, 0.115f * h}, {0.035f * h, 0.05f * h, 0.04f * h}, kSkin);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        const char* s = left ? ".L" : ".R";
        auto bone = [&](const char* base) { return std::string(base) + s; };
        std::string shoulder = bone("shoulder"), upperArm = bone("upperArm"), lowerArm = bone("lowerArm"),
                    hand = bone("hand"), upperLeg = bone("upperLeg"), lowerLeg = bone("lowerLeg"),
                    foot = bone("foot");
        // Left is negative X. Only the shoulder part needs the sign; the other offsets are the
        // same on both sides.
        const float out = left ? -1.0f : 1.0f;
        Add(*m, left ? "ShoulderL" : "ShoulderR", shoulder.c_str(), P::Sphere, {out * 0.11f, 0, 0},
            Vec3(0.13f * b), sleeve);
        Add(*m, left ? "UpperArmL" : "UpperArmR", upperArm.c_str(), P::Capsule, {0, -0.14f, 0},
            {0.105f * b, 0.32f, 0.105f * b}, sleeve);
        Add(*m, left ? "LowerArmL" : "LowerArmR", lowerArm.c_str(), P::Capsule, {0, -0.125f, 0},
            {0.09f * b, 0.28f, 0.09f * b}, kSkin);
        Add(*m, left ? "HandL" : "HandR", hand.c_str(), P::Box, {0, -0.045f, 0.005f}, {0.095f, 0.11f, 0.1f},
            kGloves);
        Add(*m, left ? "UpperLegL" : "UpperLegR", upperLeg.c_str(), P::Capsule, {0, -0.21f, 0},
            {0.15f * b, 0.46f, 0.15f * b}, kBottoms);
        Add(*m, left ? "LowerLegL" : "LowerLegR", lowerLeg.c_str(), P::Capsule, {0, -0.2f, 0},
            {0.12f * b, 0.43f, 0.12f * b}, kBottoms);
        Add(*m, left ? "FootL" : "FootR", foot.c_str(), P::Box, {0, -0.04f, 0.05f}, {0.11f, 0.08f, 0.25f},
            kShoes);
    }
    if (look.cap) {
        Add(*m, "Cap", "cap", P::Cylinder, {0, -0.05f * h, 0}, {0.23f * h, 0.09f * h, 0.23f * h}, kAccent);
        Add(*m, "CapPeak", "cap", P::Box, {0, -0.08f * h, 0.13f * h}, {0.18f * h, 0.02f, 0.12f * h}, kAccent);
    }
    if (look.backPiece)
        Add(*m, "BackPiece", "back", P::Box, {0, 0, -0.04f}, {0.26f * b, 0.3f, 0.1f}, kAccent);
    m->Finish();
    return m;
}

std::vector<std::shared_ptr<Material>> BuildHumanoidMaterials(const HumanoidLook& look) {
    const Color colors[] = {look.skin,   look.hair,  look.top,   look.bottoms,
                            look.gloves, look.shoes, look.accent};
    const char* names[] = {"Skin", "Hair", "Top", "Bottoms", "Gloves", "Shoes", "Accent"};
    std::vector<std::shared_ptr<Material>> out;
    // Each call makes new materials, so recolouring one model leaves the others alone.
    for (int i = 0; i < 7; ++i)
        out.push_back(std::make_shared<Material>(names[i], colors[i]));
    return out;
}

GameObject* BuildHumanoidModel(const Skeleton& skeleton, const HumanoidLook& look, const std::string& name,
                               Transform* parent) {
    GameObject* model = GameObject::Create(name);
    if (parent) model->transform()->SetParent(parent, false);
    std::vector<Transform*> bones;
    for (int i = 0; i < skeleton.boneCount(); ++i) {
        const Bone& bone = skeleton.bone(i);
        GameObject* g = GameObject::Create(bone.name);
        // AddBone accepts only parents added earlier, so the parent's transform is already in
        // bones. That list is indexed like the skeleton, so the loop must push exactly one entry
        // per bone.
        Transform* up = bone.parent < 0 ? model->transform() : bones[static_cast<size_t>(bone.parent)];
        g->transform()->SetParent(up, false);
        Vec3 rest = bone.restPosition * look.height;
        // The prefix test matches both sides, and only X is stretched: a rest X of 0.1 at height
        // 1.1 and shoulders 1.2 becomes 0.132.
        if (bone.name.rfind("shoulder.", 0) == 0 || bone.name.rfind("upperArm.", 0) == 0)
            rest.x *= look.shoulders;
        g->transform()->SetLocalPosition(rest);
        g->transform()->SetLocalRotation(bone.restRotation);
        bones.push_back(g->transform());
    }
    auto* renderer = model->AddComponent<SkinnedMeshRenderer>();
    renderer->materials = BuildHumanoidMaterials(look);
    renderer->rootBone = model->transform();
    renderer->sharedMesh = BuildHumanoidParts(look);
    return model;
}

}  // namespace kezo::platform
