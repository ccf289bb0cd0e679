#pragma once
// What one level earned: the diamonds collected, the time taken, the longest combo and the
// health left, and the stars worked out from them. Sits on the run-wide screen canvas; a new
// level controller starts a new record, and the completion panel closes it (Finish), which keeps
// the level's best stars in the store.
//
// Stars: one for clearing the level, and one more for each feat up to three: keeping at least
// `healthForStar` of the health, finishing within the par time (`parSecondsPerEnemy` for each
// enemy the level's waves hold), and a combo of `comboForStar` hits or more.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class GameManager;

// The record of one finished level.
struct LevelResult {
    int level = 1;            // 1-based
    int diamonds = 0;         // collected in this attempt
    float seconds = 0;        // game time from the level's start to its completion panel
    int bestCombo = 0;        // longest chain of the fighter's hits
    float healthLeft = 0;     // 0..1 of the fighter's maximum
    float parSeconds = 0;     // the time feat's limit
    bool healthFeat = false;  // kept enough health
    bool timeFeat = false;    // within the par time
    bool comboFeat = false;   // a long enough combo
    int stars = 1;            // 1..3
};

class LevelResults : public kp::Component {
    KEZO_COMPONENT(LevelResults)
  public:
    // The canvas's record keeper; null before one is created.
    static inline kp::Ref<LevelResults> instance;

    float healthForStar = 0.5f;        // fraction of the maximum health
    float parSecondsPerEnemy = 12.0f;  // seconds of par time per enemy of the level
    int comboForStar = 8;              // hits

    // Stars for the feats of a result (its three flags): 1 + the feats held, at most 3.
    static int StarsFor(const LevelResult& result);
    // "m:ss" for a time in seconds (negative reads as 0:00).
    static std::string FormatTime(float seconds);

    // Starts the record of a new level: now, the diamond balance, no combo yet.
    void BeginLevel();
    // The fighter chained `hits` hits: the level's best combo grows, and so does the stored best
    // of this level when it is beaten.
    void ReportCombo(int hits);
    // The level is complete: closes the record (the first call only; later ones return it as it
    // was), keeps the better of the stored and the new stars, and returns it.
    const LevelResult& Finish();
    // The record so far (closed once Finish has run).
    const LevelResult& current() const { return result_; }
    bool finished() const { return finished_; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    kp::Ref<GameManager> level_;  // the controller whose level is being recorded
    float startTime_ = 0;
    int startDiamonds_ = 0;
    int enemies_ = 0;
    bool finished_ = false;
    LevelResult result_;
};

}  // namespace KEZO
