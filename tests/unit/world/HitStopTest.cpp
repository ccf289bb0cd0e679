// Hit stop: a landed hit of the fighter holds scaled time for its frames (3 plain, 6 on a combo's
// last step, 8 on a knock-down or a kill, heavy ones with a shake of their own), nothing for
// hits by others or blocked ones; the frames after the hold go on exactly as a run without it;
// and the time scale it replaced comes back unless something else set one meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/render/Camera.h"
#include "player/PlayerCombat.h"
#include "unit/enemies/EnemyFixture.h"
#include "world/CamShake.h"
#include "world/HitStop.h"

namespace kezo::enemy_test {
namespace {

struct HitStopArena : EnemyFixture {
    KEZO::EnemyAI* foe = nullptr;
    KEZO::HitStop* stop = nullptr;
    KEZO::CamShake* shake = nullptr;

    void TearDown() override {
        kp::Time::SetTimeScale(1);
        EnemyFixture::TearDown();
    }
    // The fighter stand-in facing one enemy whose mind decides nothing, and the main camera with
    // a hit stop (when asked) and a shake.
    void Build(bool withStop, bool withShake = true) {
        Floor();
        Fighter({-1.0f, 0, 0});
        foe = Enemy({0, 0, 0});
        foe->enableAI = true;
        foe->ActiveAIStates.clear();
        kp::GameObject* camera = Make("Main Camera", {0, 4, 10}, 0, "MainCamera");
        camera->AddComponent<kp::Camera>();
        if (withShake) shake = camera->AddComponent<KEZO::CamShake>();
        if (withStop) stop = camera->AddComponent<KEZO::HitStop>();
        Frames(3);
    }
    // Runs `n` frames and counts those in which scaled time stood still.
    int HeldFrames(int n) {
        int held = 0;
        for (int i = 0; i < n; ++i) {
            run().Step();
            held += kp::Time::deltaTime() == 0 ? 1 : 0;
        }
        return held;
    }
};

TEST_F(HitStopArena, HoldsForTheFramesOfTheHitThenTimeRunsAgain) {
    enum class Kind { Plain, Finisher, KnockDown, Kill, ByAnotherEnemy, Blocked };
    struct Case {
        const char* name;
        Kind kind;
        int frames;
        int shakes;  // running after the first frame: every landed hit shakes, heavy ones once more
    } cases[] = {
        {"a plain hit", Kind::Plain, 3, 1},
        {"the last step of a combo", Kind::Finisher, 6, 2},
        {"a knock-down", Kind::KnockDown, 8, 2},
        {"a kill", Kind::Kill, 8, 2},
        {"a hit by another enemy", Kind::ByAnotherEnemy, 0, 1},
        {"a blocked hit", Kind::Blocked, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(true);
        kp::LogCapture quiet;  // the stand-in fighter's combat misses its model and body
        auto* combat = fighter->AddComponent<KEZO::PlayerCombat>();
        combat->PunchCombo = {Attack(fighter, 1), Attack(fighter, 1)};
        kp::GameObject* other = Make("Other", {1, 0, 0}, kp::Layers::Enemy, "Enemy");
        DamageObject plain = Attack(fighter);
        DamageObject byOther = Attack(other);
        DamageObject* hit = &plain;
        switch (c.kind) {
            case Kind::Finisher:
                hit = &combat->PunchCombo.back();
                break;
            case Kind::KnockDown:
                plain.knockDown = true;
                break;
            case Kind::Kill:
                plain.damage = 50;
                break;
            case Kind::ByAnotherEnemy:
                hit = &byOther;
                break;
            case Kind::Blocked:
                foe->defendChance = 100;
                break;
            case Kind::Plain:
                break;
        }
        Frames(1);
        foe->Hit(*hit);
        run().Step();  // the frame of the hit ends: the hold is settled
        EXPECT_EQ(shake->RunningSequenceCount(), c.shakes);
        EXPECT_EQ(stop->holding(), c.frames > 0);
        EXPECT_EQ(HeldFrames(30), c.frames);
        EXPECT_FALSE(stop->holding());
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), 1.0f);
        Restart();
    }
}

// What a frame leaves of the fight: both units' places and the enemy's state and health.
struct Snapshot {
    kp::Vec3 foe, fighter;
    UNITSTATE state;
    int hp;
    bool operator==(const Snapshot&) const = default;
};

TEST_F(HitStopArena, AfterTheHoldTheFightGoesOnExactlyAsWithoutIt) {
    // A knock-down: the enemy flies, lands, lies and stands up again over some 2.5 seconds.
    auto play = [this](bool withStop, int& held) {
        Build(withStop, false);
        DamageObject d = Attack(fighter, 3);
        d.knockDown = true;
        foe->Hit(d);
        std::vector<Snapshot> frames;
        held = 0;
        Snapshot last{};
        for (int i = 0; i < 200; ++i) {
            run().Step();
            const Snapshot now{foe->transform()->position(), fighter->transform()->position(),
                               foe->enemyState, Hp(foe)};
            if (kp::Time::deltaTime() == 0) {
                ++held;
                if (!frames.empty()) {
                    EXPECT_EQ(now, last) << "frame " << i << " of the hold moved something";
                }
            } else {
                frames.push_back(now);
                if (frames.size() == 150) break;
            }
            last = now;
        }
        return frames;
    };
    int heldWithout = 0, heldWith = 0;
    const std::vector<Snapshot> without = play(false, heldWithout);
    Restart();
    const std::vector<Snapshot> with = play(true, heldWith);
    EXPECT_EQ(heldWithout, 0);
    EXPECT_EQ(heldWith, 8);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i)
        ASSERT_EQ(with[i], without[i]) << "running frame " << i;
    const auto stoodUp = [](const Snapshot& s) { return s.state == UNITSTATE::STANDUP; };
    EXPECT_TRUE(std::any_of(with.begin(), with.end(), stoodUp));  // the whole knock-down was compared
}

TEST_F(HitStopArena, TheReplacedTimeScaleComesBackUnlessAnotherWasSetMeanwhile) {
    struct Case {
        const char* name;
        float before;
        float setDuringHold;  // < 0: nothing sets one
        float after;
    } cases[] = {
        {"full speed", 1, -1, 1},
        {"during a slow motion", 0.2f, -1, 0.2f},
        {"a slow motion ends during the hold", 0.2f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(true);
        kp::Time::SetTimeScale(c.before);
        stop->Hold(6);
        run().Step();
        EXPECT_EQ(kp::Time::deltaTime(), 0);
        if (c.setDuringHold >= 0) kp::Time::SetTimeScale(c.setDuringHold);
        Frames(10);
        EXPECT_FALSE(stop->holding());
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), c.after);
        Restart();
    }
}

}  // namespace
}  // namespace kezo::enemy_test
