#pragma once
// Articulated humanoid models from rigid primitive parts: one object per skeleton bone (named
// after it, at its rest position scaled by the look's proportions) and a SkinnedMeshRenderer
// whose parts ride those bones. Fighters differ by proportions and colours (HumanoidLook).
//
// Materials, by index: 0 skin, 1 hair, 2 top, 3 bottoms, 4 gloves, 5 shoes, 6 accent (belt, cap,
// back piece).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kezo::platform {

class ArticulatedMesh;
class GameObject;
class Material;
class Skeleton;
class Transform;

struct HumanoidLook {
    float height = 1.0f;     // scales every bone offset (1 = about 1.83 units tall)
    float bulk = 1.0f;       // thickness of torso and limbs
    float shoulders = 1.0f;  // shoulder width
    float headSize = 1.0f;
    Color skin{0.91f, 0.72f, 0.58f};
    Color hair{0.15f, 0.1f, 0.07f};
    Color top{0.85f, 0.2f, 0.18f};
    Color bottoms{0.16f, 0.18f, 0.3f};
    Color gloves{0.95f, 0.95f, 0.95f};
    Color shoes{0.1f, 0.1f, 0.1f};
    Color accent{0.95f, 0.8f, 0.2f};
    bool bareArms = false;   // sleeves in skin colour
    bool cap = false;        // a cap on the "cap" mount
    bool backPiece = false;  // a pack on the "back" mount
};

// The parts of a humanoid of this look, on the humanoid skeleton's bone names.
std::shared_ptr<ArticulatedMesh> BuildHumanoidParts(const HumanoidLook& look);
// The seven materials of a look, in the order listed above.
std::vector<std::shared_ptr<Material>> BuildHumanoidMaterials(const HumanoidLook& look);

// Creates the model under `parent` (null: a root object): an object `name` holding a
// SkinnedMeshRenderer and, under it, the bone hierarchy of `skeleton` scaled by the look.
// Returns the model object; add an Animator to it to animate the bones.
GameObject* BuildHumanoidModel(const Skeleton& skeleton, const HumanoidLook& look, const std::string& name,
                               Transform* parent);

}  // namespace kezo::platform
