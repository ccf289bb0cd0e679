#pragma once
// The world's view of the fighters: the objects tagged "Player", and the fighter of a revive's
// grace period. That fighter goes untagged for the grace so that the enemies, which find their
// target by the tag, leave it alone; every other system (pickups, kill boxes, arena triggers,
// doors, conveyors, the HUD) still counts it as the player.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace KEZO {

// Marks `fighter` as the fighter in its revive grace period; nullptr ends the grace.
void SetGraceFighter(kp::GameObject* fighter);
// The fighter in its revive grace period, or nullptr.
kp::GameObject* GraceFighter();

// True for an object tagged "Player" and for the fighter in its grace period.
bool IsPlayer(const kp::GameObject* object);

// Every active object tagged "Player" in creation order, then the fighter in its grace period.
std::vector<kp::Ref<kp::GameObject>> FindPlayers();

// Looks the players up again when the list is empty or one of them is gone (a revive destroys
// the fighter and makes a new one).
void RefreshPlayers(std::vector<kp::Ref<kp::GameObject>>& players);

// The first existing player whose 3D distance to `position` is below `range` (world units).
kp::GameObject* FirstPlayerWithin(const std::vector<kp::Ref<kp::GameObject>>& players,
                                  const kp::Vec3& position, float range);

}  // namespace KEZO
