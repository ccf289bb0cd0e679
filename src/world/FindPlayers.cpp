#include "world/FindPlayers.h"

#include <glm/geometric.hpp>

#include "data/CombatTypes.h"
#include "platform/core/Transform.h"

namespace KEZO {

std::vector<kp::Ref<kp::GameObject>> FindPlayers() {
    std::vector<kp::Ref<kp::GameObject>> players;
    for (kp::GameObject* player : kp::FindGameObjectsWithTag(TagName::Player))
        players.emplace_back(player);
    return players;
}

kp::GameObject* FirstPlayerWithin(const std::vector<kp::Ref<kp::GameObject>>& players,
                                  const kp::Vec3& position, float range) {
    for (const auto& player : players) {
        kp::GameObject* p = player.get();
        if (p && glm::distance(p->transform()->position(), position) < range) return p;
    }
    return nullptr;
}

}  // namespace KEZO
