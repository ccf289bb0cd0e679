#include "enemies/EnemyManager.h"

#include "enemies/EnemyActions.h"
#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

void EnemyManager::getActiveEnemies() {
    activeEnemies.clear();
    for (const kp::Ref<kp::GameObject>& enemy : enemyList)
        if (enemy && enemy->activeInHierarchy()) activeEnemies.push_back(enemy);
}

void EnemyManager::DisableAllEnemyAIs() {
    getActiveEnemies();
    for (const kp::Ref<kp::GameObject>& enemy : activeEnemies)
        if (EnemyActions* mind = enemy ? enemy->GetComponent<EnemyActions>() : nullptr)
            mind->SetEnabled(false);
}

}  // namespace KEZO
