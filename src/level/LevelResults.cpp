/*
 * Keeps the score of the current level and turns it into stars when the level ends. Update notices
 * a new GameManager and calls BeginLevel, which stores the starting time, diamonds and enemy
 * count; ReportCombo adds to the record during play, and Finish measures against the starting
 * values and freezes the result. The `finished_` flag ties these together: once set, later combos
 * are ignored and Finish returns the same record until the next BeginLevel.
 */
#include "level/LevelResults.h"

#include <algorithm>
#include <cmath>

#include "data/GLOBAL_VALUE.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(LevelResults) {
    t.Field("healthForStar", &LevelResults::healthForStar);
    t.Field("parSecondsPerEnemy", &LevelResults::parSecondsPerEnemy);
    t.Field("comboForStar", &LevelResults::comboForStar);
    t.Method("BeginLevel", &LevelResults::BeginLevel);
}

int LevelResults::StarsFor(const LevelResult& result) {
    // The level itself earns one star and each feat adds one, up to three: no feat gives 1, one
    // gives 2, and two or three give 3.
    const int feats = int(result.healthFeat) + int(result.timeFeat) + int(result.comboFeat);
    return std::min(1 + feats, 3);
}

std::string LevelResults::FormatTime(float seconds) {
    // Fractions are dropped, and negative, infinite or NaN input reads as 0:00. For example 125.9
    // gives 2:05, and an hour gives 60:00, as there is no hours part.
    const int whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds) : 0;
    const int s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void LevelResults::Awake() {
    instance = this;
}

void LevelResults::OnDestroy() {
    // If another keeper has already taken over `instance`, it must not be disturbed.
    if (instance.get() != this) return;
    // A canvas that removes itself as a duplicate hands the keeping back to the one that stays.
    instance = nullptr;
    for (LevelResults* other : kp::FindObjectsOfType<LevelResults>(true))
        if (other != this && !other->gameObject()->destroyRequested()) instance = other;
}

void LevelResults::Update() {
    // The canvas outlives the level scenes: a controller it has not seen is a new level (a
    // restart after a defeat included).
    if (GameManager::instance && GameManager::instance.get() != level_.get()) BeginLevel();
}

void LevelResults::BeginLevel() {
    level_ = GameManager::instance;
    startTime_ = kp::Time::time();
    startDiamonds_ = GLOBAL_VALUE::Diamond();
    enemies_ = 0;
    // Counts the enemies of all waves up front for the par time: three waves of 4 give 12. Without
    // a wave system the count stays 0.
    if (EnemyWaveSystem* waves = EnemyWaveSystem::instance.get())
        for (const EnemyWave& wave : waves->EnemyWaves)
            enemies_ += static_cast<int>(wave.EnemyList.size());
    finished_ = false;
    result_ = LevelResult{};
    result_.level = GLOBAL_VALUE::currentLevel();
}

void LevelResults::ReportCombo(int hits) {
    // Only a longer combo than this run's best goes on. The stored best for the level is a
    // separate, higher bar and is written at once, so it does not wait for Finish.
    if (finished_ || hits <= result_.bestCombo) return;
    result_.bestCombo = hits;
    const int level = GLOBAL_VALUE::currentLevel();
    if (hits > GLOBAL_VALUE::BestCombo(level)) GLOBAL_VALUE::BestCombo(level, hits);
}

const LevelResult& LevelResults::Finish() {
    if (finished_) return result_;
    // A panel shown before this keeper saw the level (its first frame) still gets a record.
    if (GameManager::instance && GameManager::instance.get() != level_.get()) {
        // BeginLevel clears the result, so a combo already reported is carried over by hand.
        const int combo = result_.bestCombo;
        BeginLevel();
        result_.bestCombo = combo;
    }
    finished_ = true;
    LevelResult& r = result_;
    r.level = GLOBAL_VALUE::currentLevel();
    // Spending more than was gained counts as 0: from 50 to 65 gives 15, from 50 to 30 gives 0.
    r.diamonds = std::max(0, GLOBAL_VALUE::Diamond() - startDiamonds_);
    r.seconds = kp::Time::time() - startTime_;
    // Stays 0 when there is no fighter, no HealthSystem or no positive MaxHp, which also avoids a
    // division by zero. Otherwise 30 of 120 points gives 0.25.
    r.healthLeft = 0;
    if (PlayerCombat* fighter = PlayerCombat::instance.get())
        if (const HealthSystem* health = fighter->GetComponent<HealthSystem>(); health && health->MaxHp > 0)
            r.healthLeft = std::clamp(
                static_cast<float>(health->CurrentHp) / static_cast<float>(health->MaxHp), 0.0f, 1.0f);
    // At least one enemy is assumed, so a level without waves still has a par time. At 10 s per
    // enemy, 12 enemies give 120 s and none give 10 s.
    r.parSeconds = parSecondsPerEnemy * static_cast<float>(std::max(enemies_, 1));
    r.healthFeat = r.healthLeft >= healthForStar;
    r.timeFeat = r.seconds <= r.parSeconds;
    r.comboFeat = r.bestCombo >= comboForStar;
    r.stars = StarsFor(r);
    // A worse replay does not lower the stars stored for the level.
    if (r.stars > GLOBAL_VALUE::Stars(r.level)) GLOBAL_VALUE::Stars(r.level, r.stars);
    return r;
}

}  // namespace KEZO
