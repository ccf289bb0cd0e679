/*
 * Start lets dressing::Choose settle the index before it sets the material; an index outside the
 * list or an unset bodyRender leaves the renderer as it was.
 */
#include "level/Player_Change_Color.h"

#include "level/Player_DollEx_Equip.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace KEZO {

KEZO_REGISTER(Player_Change_Color) {
    t.Field("bodyRender", &Player_Change_Color::bodyRender);
    t.Field("Color_Chosen", &Player_Change_Color::Color_Chosen);
    t.Field("bodyMaterial", &Player_Change_Color::bodyMaterial);
}

void Player_Change_Color::Start() {
    if (dressing::Choose(Color_Chosen, bodyMaterial.size(), "Color_Chosen", name()) && bodyRender)
        bodyRender->SetMaterial(bodyMaterial[Color_Chosen]);
}

}  // namespace KEZO
