/*
 * Turns the object's children into a list of waves and plays them one after another. Awake builds
 * the list and puts the enemies to sleep, and Start prepares the first arena and wakes or spawns
 * its enemies. From then on deaths drive the progress: onUnitDestroy takes the dead enemy out of
 * the current wave, and an emptied wave leads through WaveCleared to the next arena or the level's
 * end. currentWave is the shared position, and UpdateAreaColliders treats the wave just before it
 * as the cleared one. Gates that are opened receive a pointer back to this system.
 */
#include "enemies/EnemyWaveSystem.h"

#include <algorithm>

#include "data/Master.h"
#include "enemies/AreaColliderTrigger.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "enemies/HandPointer.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "world/CameraFollow.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(EnemyWaveSystem) {
    t.Field("isNo_Restricted", &EnemyWaveSystem::isNo_Restricted);
    t.Field("MaxAttackers", &EnemyWaveSystem::MaxAttackers);
    t.Field("EnemyWaves", &EnemyWaveSystem::EnemyWaves);
    t.Field("anEnemyWaves", &EnemyWaveSystem::anEnemyWaves);
    t.Field("currentWave", &EnemyWaveSystem::currentWave);
    t.Field("activateSlowMotionOnLastHit", &EnemyWaveSystem::activateSlowMotionOnLastHit);
    t.Field("effectDuration", &EnemyWaveSystem::effectDuration);
    t.Field("loadNewLevel", &EnemyWaveSystem::loadNewLevel);
    t.Field("levelName", &EnemyWaveSystem::levelName);
    t.Field("myObj", &EnemyWaveSystem::myObj);
    t.Field("isUse_FinalDoor", &EnemyWaveSystem::isUse_FinalDoor);
    t.Method("StartNewWave", &EnemyWaveSystem::StartNewWave);
    t.Method("UpdateAreaColliders", &EnemyWaveSystem::UpdateAreaColliders);
    t.Method("SetEnemyTactics", &EnemyWaveSystem::SetEnemyTactics);
}

void EnemyWave::RemoveEnemyFromWave(const kp::GameObject* g) {
    // Compares by object identity and removes a single entry.
    auto it = std::find_if(EnemyList.begin(), EnemyList.end(),
                           [g](const kp::Ref<kp::GameObject>& e) { return e.get() == g; });
    if (it != EnemyList.end()) EnemyList.erase(it);
}

void EnemyWave::Reflect(kp::RecordBuilder<EnemyWave>& r) {
    r.Field("WaveName", &EnemyWave::WaveName)
        .Field("AreaCollider", &EnemyWave::AreaCollider)
        .Field("Door", &EnemyWave::Door)
        .Field("EnemyList", &EnemyWave::EnemyList);
}

namespace {

bool IsPlaceholderTag(const std::string& tag) {
    return tag == "enemy_lv1" || tag == "enemy_lv2" || tag == "enemy_lv3" || tag == "enemy_boss";
}

HandPointer* SceneHandPointer() {
    return kp::FindObjectOfType<HandPointer>();
}

}  // namespace

void EnemyWaveSystem::Awake() {
    instance = this;
    // Must precede the disabling: the build skips inactive children and fills the EnemyWaves that
    // DisableAllEnemies walks.
    AutoGet_EnemyWaves();
    if (enabled()) DisableAllEnemies();
}

void EnemyWaveSystem::OnEnable() {
    // Deaths are heard only while this component is enabled. OnDisable has to remove the same
    // handler, because the event is static and does not belong to this object.
    EnemyActions::OnUnitDestroy.Add(this, &EnemyWaveSystem::onUnitDestroy);
}

void EnemyWaveSystem::OnDisable() {
    EnemyActions::OnUnitDestroy.Remove(this, &EnemyWaveSystem::onUnitDestroy);
}

void EnemyWaveSystem::Start() {
    currentWave = 0;
    // Has to run before StartNewWave: it switches the hand hint on and StartNewWave switches it
    // off again. The other way round, the hint would pulse during the first wave.
    UpdateAreaColliders();
    StartNewWave();
}

void EnemyWaveSystem::AutoGet_EnemyWaves() {
    anEnemyWaves.clear();
    // The first wave exists before the walk, so back() below is valid even when there are no
    // children.
    anEnemyWaves.emplace_back();
    anEnemyWaves.back().WaveName += " 1";
    size_t w = 0;
    const std::vector<kp::Transform*> children = transform()->children();
    // For the active children enemy, enemy, barrier, enemy, door, wave 0 gets two enemies and the
    // barrier, and wave 1 gets one enemy and the door. The door is the last child, so no third
    // wave is opened.
    for (size_t i = 0; i < children.size(); ++i) {
        kp::GameObject* child = children[i]->gameObject();
        if (!child->activeSelf()) continue;
        const bool barrier = child->CompareTag("Untagged");
        const bool door = child->CompareTag("Door");
        if (!barrier && !door) {
            anEnemyWaves[w].EnemyList.emplace_back(child);
            continue;
        }
        if (barrier) anEnemyWaves[w].AreaCollider = child->GetComponent<kp::BoxCollider>();
        if (door) anEnemyWaves[w].Door = child;
        // A gate closes its wave; a trailing gate opens no empty one.
        if (i + 1 < children.size()) {
            anEnemyWaves.emplace_back();
            // `w` still is the index of the wave just closed, and names count from 1: closing wave
            // 0 names the new one "Wave 2".
            anEnemyWaves.back().WaveName += " " + std::to_string(w + 2);
            w += 1;
        }
    }
    // A copy: later spawns and deaths change EnemyWaves, while anEnemyWaves stays as built.
    EnemyWaves = anEnemyWaves;
    isUse_FinalDoor = static_cast<bool>(EnemyWaves.back().Door);
}

void EnemyWaveSystem::DisableAllEnemies() {
    for (EnemyWave& wave : EnemyWaves) {
        // Entries whose object is gone are dropped first, as the loop below uses each one
        // unchecked.
        std::erase_if(wave.EnemyList, [](const kp::Ref<kp::GameObject>& e) { return !e; });
        for (const kp::Ref<kp::GameObject>& enemy : wave.EnemyList)
            enemy->SetActive(false);
    }
}

void EnemyWaveSystem::StartNewWave() {
    if (HandPointer* hand = SceneHandPointer()) hand->HandActive = false;
    // currentWave lies past the end once the last wave is cleared, and there is nothing left to
    // start.
    if (currentWave < 0 || currentWave >= static_cast<int>(EnemyWaves.size())) return;
    std::vector<kp::Ref<kp::GameObject>>& list = EnemyWaves[static_cast<size_t>(currentWave)].EnemyList;
    std::vector<kp::Ref<kp::GameObject>> bosses;
    for (size_t i = 0; i < list.size();) {
        myObj = list[i];
        kp::GameObject* e = myObj.get();
        if (!e) {
            ++i;
            continue;
        }
        if (!IsPlaceholderTag(e->tag())) {
            e->SetActive(true);
            ++i;
            continue;
        }
        kp::GameObject* source = nullptr;
        if (Master::instance)
            source = Master::instance->Get_Enemy_by_Scene_Tag(e->tag());
        else
            kp::Log::Error("EnemyWaveSystem: no Master to fill the placeholder '" + e->name() + "' (" +
                           e->tag() + ")");
        kp::GameObject* spawned =
            source ? kp::Instantiate(source, e->transform()->position(), kp::IdentityQuat(), transform())
                   : nullptr;
        if (spawned) {
            if (e->CompareTag("enemy_boss")) bosses.emplace_back(spawned);
            // The spawned enemy takes the placeholder's index, which keeps the wave's order: [A,
            // P, B] with i = 1 becomes [A, S, P, B] and then [A, S, B].
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), kp::Ref<kp::GameObject>(spawned));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            ++i;
        } else {
            // The roster has already said why; the wave goes on without this enemy.
            kp::Log::Warning("EnemyWaveSystem: placeholder '" + e->name() + "' of " +
                             EnemyWaves[static_cast<size_t>(currentWave)].WaveName + " skipped");
            // `i` stays put because the next entry slides into this index.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        kp::Destroy(e);
    }
    // Raised only after the loop, so listeners find the whole wave in place and cannot disturb the
    // walk over `list`.
    for (const kp::Ref<kp::GameObject>& boss : bosses)
        if (boss) OnBossSpawned.Raise(boss.get());
    // EnemyManager deals only with enemies already in its registry, which they join on starting; a
    // call made right here could miss those just spawned.
    Invoke("SetEnemyTactics", 0.1f);
    // A wave whose every placeholder was skipped could never be cleared.
    if (list.empty()) WaveCleared();
}

void EnemyWaveSystem::UpdateAreaColliders() {
    if (isNo_Restricted) {
        StartNewWave();
        return;
    }
    const int count = static_cast<int>(EnemyWaves.size());
    // With currentWave 2 this opens the gate of wave 1; at 0 there is no earlier gate. The upper
    // bound still admits currentWave equal to the number of waves, where the last gate is the
    // previous one.
    if (currentWave >= 1 && currentWave - 1 < count) {
        EnemyWave& previous = EnemyWaves[static_cast<size_t>(currentWave - 1)];
        if (kp::BoxCollider* barrier = previous.AreaCollider.get()) {
            barrier->SetEnabled(true);
            // A trigger collider reports contact without blocking, so the barrier stays enabled
            // but lets the player through.
            barrier->SetTrigger(true);
            auto* gate = barrier->gameObject()->AddComponent<AreaColliderTrigger>();
            gate->EnemyWaveSystem = this;
        }
        if (DoorControl* door = previous.Door ? previous.Door->GetComponent<DoorControl>() : nullptr) {
            door->isOpenEnable = true;
            door->EnemyWaveSystem = this;
        }
    }
    if (currentWave < 0 || currentWave >= count) return;
    EnemyWave& wave = EnemyWaves[static_cast<size_t>(currentWave)];
    if (wave.AreaCollider) wave.AreaCollider->gameObject()->SetActive(true);

    CameraFollow* camera = CameraFollow::instance.get();
    if (!camera) camera = kp::FindObjectOfType<CameraFollow>();
    if (camera) {
        // A barrier takes precedence over a door. A wave with neither leaves the camera's present
        // bounds untouched.
        if (wave.AreaCollider)
            camera->CurrentAreaCollider = wave.AreaCollider;
        else if (kp::BoxCollider* doorBox = wave.Door ? wave.Door->GetComponent<kp::BoxCollider>() : nullptr)
            camera->CurrentAreaCollider = doorBox;
    }
    if (HandPointer* hand = SceneHandPointer()) hand->ActivateHandPointer();
}

void EnemyWaveSystem::onUnitDestroy(kp::GameObject* g) {
    if (currentWave < 0 || currentWave >= static_cast<int>(EnemyWaves.size())) return;
    EnemyWave& wave = EnemyWaves[static_cast<size_t>(currentWave)];
    wave.RemoveEnemyFromWave(g);
    if (wave.waveComplete()) WaveCleared();
}

void EnemyWaveSystem::WaveCleared() {
    // Advances first, since UpdateAreaColliders looks for the cleared gate at currentWave - 1.
    currentWave += 1;
    if (!allWavesCompleted()) {
        UpdateAreaColliders();
        return;
    }
    // With a final door the level does not complete here; the door is only unlocked and told about
    // this system.
    if (isUse_FinalDoor) {
        if (DoorControl* door =
                EnemyWaves.back().Door ? EnemyWaves.back().Door->GetComponent<DoorControl>() : nullptr) {
            door->isOpenEnable = true;
            door->EnemyWaveSystem = this;
        }
    } else if (GameManager::instance) {
        GameManager::instance->StartLevelComplete(2.0f);
    }
}

bool EnemyWaveSystem::allWavesCompleted() const {
    // Looks at the enemy lists, not at currentWave, so a wave that still holds unspawned
    // placeholders counts as unfinished.
    return std::all_of(EnemyWaves.begin(), EnemyWaves.end(),
                       [](const EnemyWave& w) { return w.waveComplete(); });
}

void EnemyWaveSystem::SetEnemyTactics() {
    EnemyManager::SetEnemyTactics();
}

}  // namespace KEZO
