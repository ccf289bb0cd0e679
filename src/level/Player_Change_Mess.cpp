/*
 * Picks a mesh through dressing::Choose, the helper the other outfit components use; an empty list
 * logs an error and leaves both the mesh and the stored index unchanged.
 */
#include "level/Player_Change_Mess.h"

#include "level/Player_DollEx_Equip.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace KEZO {

KEZO_REGISTER(Player_Change_Mess) {
    t.Field("myMesh", &Player_Change_Mess::myMesh);
    t.Field("Mesh_Change", &Player_Change_Mess::Mesh_Change);
    t.Field("index", &Player_Change_Mess::index);
}

void Player_Change_Mess::Start() {
    // Always a fresh pick, whatever `index` held before.
    int pick = -1;
    if (!dressing::Choose(pick, Mesh_Change.size(), "index", name())) return;
    index = pick;
    if (myMesh) myMesh->sharedMesh = Mesh_Change[index];
}

}  // namespace KEZO
