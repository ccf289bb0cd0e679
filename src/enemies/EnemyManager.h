#pragma once
// The static registry of the level's enemies: every enemy that has started and not died, and the
// ones of them that still exist and are active. The fighter reads it for ground attacks and
// switches every enemy mind off when it dies.
#include <vector>

#include "platform/core/Object.h"

namespace kezo::platform {
class GameObject;
}

namespace KEZO {

class EnemyManager {
  public:
    // Every enemy that has started and not died, in order of start.
    static inline std::vector<kezo::platform::Ref<kezo::platform::GameObject>> enemyList;
    // The entries of enemyList that still exist and are active, as of the last refresh.
    static inline std::vector<kezo::platform::Ref<kezo::platform::GameObject>> activeEnemies;

    // Rebuilds activeEnemies from enemyList: the entries that exist and are active, in order.
    static void getActiveEnemies();
    // Refreshes the active list and switches the mind of every entry off.
    static void DisableAllEnemyAIs();
};

}  // namespace KEZO
