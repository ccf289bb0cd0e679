/*
 * Start resolves one index each for the cap, the back piece and the body material through Choose,
 * then hands the two objects to Attach and the material to the renderer. The three parts are
 * independent, so a bad index for one is logged and the others are still applied. Choose is shared
 * with the components that change only the material or the mesh.
 */
#include "level/Player_DollEx_Equip.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/MeshRenderer.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Player_DollEx_Equip) {
    t.Field("trsCap_Pos", &Player_DollEx_Equip::trsCap_Pos);
    t.Field("Cap_Chosen", &Player_DollEx_Equip::Cap_Chosen);
    t.Field("objCaps", &Player_DollEx_Equip::objCaps);
    t.Field("trsBack_Pos", &Player_DollEx_Equip::trsBack_Pos);
    t.Field("Back_Chosen", &Player_DollEx_Equip::Back_Chosen);
    t.Field("objBacks", &Player_DollEx_Equip::objBacks);
    t.Field("bodyRender", &Player_DollEx_Equip::bodyRender);
    t.Field("Color_Chosen", &Player_DollEx_Equip::Color_Chosen);
    t.Field("bodyMaterial", &Player_DollEx_Equip::bodyMaterial);
}

namespace dressing {

bool Choose(int& chosen, size_t count, const char* what, const std::string& owner) {
    // With an empty list the -1 stays as it is, fails the range test below and is reported like
    // any other bad index.
    if (chosen == -1 && count > 0) chosen = kp::Random::Range(0, static_cast<int>(count));
    if (chosen >= 0 && static_cast<size_t>(chosen) < count) return true;
    kp::Log::Error(std::string(what) + " " + std::to_string(chosen) + " of " + owner +
                   " names no entry of its " + std::to_string(count) + "-entry list");
    return false;
}

void Attach(kp::GameObject* item, kp::Transform* point) {
    // An empty list entry or an unset attachment point is skipped without a log line.
    if (!item || !point) return;
    kp::GameObject* copy = kp::Instantiate(item, point->position(), kp::IdentityQuat());
    if (!copy) return;
    kp::Transform* t = copy->transform();
    // The parent is set first because the local values that follow are relative to it; they
    // replace the world pose given to Instantiate.
    t->SetParent(point);
    t->SetLocalPosition(kp::Vec3(0));
    t->SetLocalScale(kp::Vec3(1));
    t->SetLocalRotation(kp::IdentityQuat());
}

}  // namespace dressing

void Player_DollEx_Equip::Start() {
    if (dressing::Choose(Cap_Chosen, objCaps.size(), "Cap_Chosen", name()))
        dressing::Attach(objCaps[Cap_Chosen].get(), trsCap_Pos.get());
    if (dressing::Choose(Back_Chosen, objBacks.size(), "Back_Chosen", name()))
        dressing::Attach(objBacks[Back_Chosen].get(), trsBack_Pos.get());
    if (dressing::Choose(Color_Chosen, bodyMaterial.size(), "Color_Chosen", name()) && bodyRender)
        bodyRender->SetMaterial(bodyMaterial[Color_Chosen]);
}

}  // namespace KEZO
