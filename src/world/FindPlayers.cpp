/*
 * Answers who counts as a player, from two sources: the tag and one remembered grace fighter.
 * SetGraceFighter changes that shared reference, and IsPlayer and FindPlayers read it on each
 * call. Callers keep the list from FindPlayers, pass it through RefreshPlayers before use and then
 * search it with FirstPlayerWithin.
 */
#include "world/FindPlayers.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "data/CombatTypes.h"
#include "platform/core/Transform.h"

namespace KEZO {

namespace {
kp::Ref<kp::GameObject> graceFighter;
}  // namespace

void SetGraceFighter(kp::GameObject* fighter) {
    graceFighter = fighter;
}

kp::GameObject* GraceFighter() {
    return graceFighter.get();
}

bool IsPlayer(const kp::GameObject* object) {
    return object && (object->CompareTag(TagName::Player) || object == graceFighter.get());
}

std::vector<kp::Ref<kp::GameObject>> FindPlayers() {
    std::vector<kp::Ref<kp::GameObject>> players;
    for (kp::GameObject* player : kp::FindGameObjectsWithTag(TagName::Player))
        players.emplace_back(player);
    kp::GameObject* grace = graceFighter.get();
    // The grace fighter is added only while active and not marked for destruction, and only if the
    // tag search has not listed it already, so no fighter appears twice.
    if (grace && grace->activeInHierarchy() && !grace->destroyRequested() &&
        std::none_of(players.begin(), players.end(),
                     [grace](const kp::Ref<kp::GameObject>& p) { return p.get() == grace; }))
        players.emplace_back(grace);
    return players;
}

void RefreshPlayers(std::vector<kp::Ref<kp::GameObject>>& players) {
    const bool oneGone = std::any_of(players.begin(), players.end(), [](const kp::Ref<kp::GameObject>& p) {
        // An object marked for destruction still exists for now, so a null test alone would keep
        // it in the list.
        return !p || p->destroyRequested();
    });
    if (players.empty() || oneGone) players = FindPlayers();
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
