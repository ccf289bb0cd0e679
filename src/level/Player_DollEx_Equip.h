#pragma once
// Dresses a fighter copy when it first becomes active: one cap and one back piece attached to
// their points, and one body material. A chosen index of -1 picks at random (uniformly over the
// list) and keeps the pick, so a copy keeps its look; a fixed index always dresses the same.
#include <memory>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace kezo::platform {
class Material;
class SkinnedMeshRenderer;
}  // namespace kezo::platform

namespace KEZO {

class Player_DollEx_Equip : public kp::Component {
    KEZO_COMPONENT(Player_DollEx_Equip)
  public:
    kp::Ref<kp::Transform> trsCap_Pos;  // cap attachment point
    int Cap_Chosen = -1;
    std::vector<kp::Ref<kp::GameObject>> objCaps;  // cap templates
    kp::Ref<kp::Transform> trsBack_Pos;            // back-piece attachment point
    int Back_Chosen = -1;
    std::vector<kp::Ref<kp::GameObject>> objBacks;  // back-piece templates
    kp::Ref<kp::SkinnedMeshRenderer> bodyRender;
    int Color_Chosen = -1;
    std::vector<std::shared_ptr<kp::Material>> bodyMaterial;

    void Start() override;
};

namespace dressing {
// Resolves a chosen index: -1 becomes a uniform random index of a list of `count` entries (and is
// stored back). Returns false, with an error naming `what` and the owner, when the index does not
// name an entry.
bool Choose(int& chosen, size_t count, const char* what, const std::string& owner);
// Attaches a copy of `item` under `point`, at its origin with unit scale and no rotation.
void Attach(kp::GameObject* item, kp::Transform* point);
}  // namespace dressing

}  // namespace KEZO
