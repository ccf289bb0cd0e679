#pragma once
// The fighter chosen in the menus, kept for the whole run: empty at start, never reset by scene
// changes. Written by character selection, read by the player spawn and the HUD.
#include <memory>
#include <string>

#include "platform/Alias.h"
#include "platform/core/Object.h"

namespace kezo::platform {
class GameObject;
class Texture;
}  // namespace kezo::platform

namespace KEZO {

struct GlobalPlayerData {
    // Template of the chosen fighter.
    static inline kp::Ref<kp::GameObject> Player1Prefab;
    // HUD portrait image; the game logic never writes it.
    static inline std::shared_ptr<kp::Texture> PlayerHUDPortrait;
    // Display name of the chosen fighter.
    static inline std::string PlayerName;
};

}  // namespace KEZO
