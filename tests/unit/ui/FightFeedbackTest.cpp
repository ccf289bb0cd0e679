// The fight's feedback on the HUD: the combo counter, the boss's intro and health bar, and "GO"
// once a wave's gate is open, on a small level of two waves (a barrier, then a boss wave).
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/LevelResults.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "player/HealthBar.h"
#include "ui/BossHealthBar.h"
#include "ui/BossIntro.h"
#include "ui/ComboCounter.h"
#include "ui/GoIndicator.h"
#include "unit/enemies/WaveFixture.h"
#include "world/CamSlowMotionDelay.h"
#include "world/CameraFollow.h"
#include "world/HitStop.h"

namespace kezo::enemy_test {
namespace {

using KEZO::GLOBAL_VALUE;

struct FightFeedback : WaveFixture {
    KEZO::CameraFollow* camera = nullptr;

    bool WriteAssets() override {
        const std::string body = R"("tag": "Enemy", "layer": "Enemy", "components": [
            {"type": "Rigidbody", "constraints": "FreezeRotation"},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "HealthSystem", "MaxHp": 40, "CurrentHp": 40},
            {"type": "EnemyAI", "randomizeValues": false, "pickARandomName": false, "enemyName": "Big Sal",
             "AttackList": [{"animTrigger": "Attack1"}, {"animTrigger": "Attack2"}, {"animTrigger": "Attack3"}]}]})";
        assets.Write("templates/Enemies/Chief.json", R"({"name": "Chief", )" + body);
        assets.Write("sounds/music/street.music.json", ShippedFile("sounds/music/street.music.json"));
        assets.Write("sounds/music/boss.music.json", ShippedFile("sounds/music/boss.music.json"));
        assets.Write("data/LevelData.json",
                     R"({"mapData": ["Map"], "musicClip": ["music/street", "music/boss"],
            "musicName": ["Street", "Boss"], "enermyData": [
            {"name": "Chief", "Prefab": {"template": "Enemies/Chief"},
             "ThongSo_Enemy": {"Level": 1, "MaxHp": 40}, "Group1": 1}],
            "myReskinJob": [{"GameName": "Test", "myReskin_Job_Setting": {"NumberLevel": 1},
                             "enemy_Level_Scene": [{"enemyGroup": 1}]}]})");
        return true;
    }

    // [enemy, enemy, barrier at x 5, enemy, boss placeholder at x 9]; the level runs toward +x here.
    void BuildLevel() {
        Floor();
        Fighter({-3, 0, 0});
        Make("Roster")->AddComponent<KEZO::Master>();
        camera = Make("CameraRig", {-3, 4, 10})->AddComponent<KEZO::CameraFollow>();
        camera->MinLeft = 20;
        camera->MaxRight = -20;
        FirstWave();
        Child(Enemy({7, 0, 0}, "Minion")->gameObject());
        Child(Make("BossSlot", {9, 0, 0}, 0, "enemy_boss"));
        waves = arena->AddComponent<KEZO::EnemyWaveSystem>();
    }
    // Runs `seconds` of real time (the boss's intro holds game time still).
    void RunRealFor(double seconds) {
        const double end = kp::Time::unscaledTime() + seconds;
        while (kp::Time::unscaledTime() + 1e-6 < end)
            run().Step();
    }
    const KEZO::EnemyWave& Wave(int i) const { return waves->EnemyWaves[static_cast<size_t>(i)]; }

    template <class T>
    static T* Hud(const std::string& name) {
        kp::GameObject* g = Make(name);
        g->AddComponent<kp::RectTransform>();
        return g->AddComponent<T>();
    }
    static kp::CanvasGroup* Group(kp::Component* c) {
        return c->gameObject()->AddComponent<kp::CanvasGroup>();
    }
    static kp::Text* Label(kp::Component* owner, const std::string& name) {
        kp::GameObject* g = Make(name);
        g->transform()->SetParent(owner->transform(), false);
        return g->AddComponent<kp::Text>();
    }
};

// The combo counter: the fighter's hits within the window count up, "3 HITS" shows, the chain
// ends when the window runs out or the fighter is hurt, and the level's best is stored.
TEST_F(FightFeedback, TheComboCounterCountsTheFightersHitsAndStartsOverAfterAPause) {
    GLOBAL_VALUE::currentLevel(4);
    Floor();
    Fighter({0, 0, 0});
    KEZO::EnemyAI* enemy = Enemy({1, 0, 0});
    auto* results = Hud<KEZO::LevelResults>("Results");
    auto* combo = Hud<KEZO::ComboCounter>("Combo");
    combo->group = Group(combo);
    combo->group->alpha = 0;  // as authored
    combo->txtCount = Label(combo, "Count");
    combo->txtLabel = Label(combo, "Label");
    auto* player = fighter->AddComponent<KEZO::HealthSystem>();
    Frames(2);
    EXPECT_FLOAT_EQ(combo->group->alpha, 0.0f);

    // Three hits, each half a second after the last: one chain.
    for (int i = 0; i < 3; ++i) {
        DamageObject punch = Attack(fighter);
        enemy->Hit(punch);
        RunFor(0.5);
    }
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->txtCount->text + " " + combo->txtLabel->text, "3 HITS");
    EXPECT_FLOAT_EQ(combo->group->alpha, 1.0f);
    EXPECT_EQ(results->current().bestCombo, 3);
    EXPECT_EQ(GLOBAL_VALUE::BestCombo(4), 3);

    // A hit by anyone else is no part of it.
    DamageObject stray = Attack(Make("Barrel"));
    enemy->Hit(stray);
    EXPECT_EQ(combo->count(), 3);

    // The window runs out: the count starts over and the counter fades away.
    RunFor(1.0);
    EXPECT_EQ(combo->count(), 0);
    RunFor(0.5);
    EXPECT_FLOAT_EQ(combo->group->alpha, 0.0f);
    DamageObject again = Attack(fighter);
    enemy->Hit(again);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_FLOAT_EQ(combo->group->alpha, 0.0f) << "one hit is no combo";

    // Being hurt ends the chain; a shorter chain leaves the stored best alone.
    DamageObject second = Attack(fighter);
    enemy->Hit(second);
    EXPECT_EQ(combo->count(), 2);
    player->SubstractHealth(1);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(GLOBAL_VALUE::BestCombo(4), 3);
}

TEST_F(FightFeedback, ABlockedHitIsNoHitOfTheCombo) {
    Floor();
    Fighter({0, 0, 0});
    KEZO::EnemyAI* enemy = Enemy({1, 0, 0});
    enemy->defendChance = 100;
    auto* combo = Hud<KEZO::ComboCounter>("Combo");
    Frames(2);
    DamageObject punch = Attack(fighter);
    enemy->Hit(punch);
    EXPECT_EQ(Hp(enemy), 20);
    EXPECT_EQ(combo->count(), 0);
}

// The boss placeholder's enemy is announced; the bar stays on it while others are hit.
TEST_F(FightFeedback, TheBossBarFollowsTheBossWhileOtherEnemiesAreHit) {
    std::vector<kp::GameObject*> announced;
    static const int key = 0;
    KEZO::EnemyWaveSystem::OnBossSpawned.Add(&key, [&](kp::GameObject* g) { announced.push_back(g); });
    BuildLevel();
    auto* bar = Hud<KEZO::BossHealthBar>("BossBar");
    bar->group = Group(bar);
    bar->group->alpha = 0;  // as authored
    bar->nameField = Label(bar, "Name");
    bar->HpSlider = Make("Health")->AddComponent<kp::Slider>();
    auto* enemyBar = Hud<KEZO::HealthBar>("EnemyBar");
    enemyBar->nameField = Label(enemyBar, "EnemyName");
    enemyBar->HpSlider = Make("EnemyHealth")->AddComponent<kp::Slider>();
    Frames(2);
    EXPECT_TRUE(announced.empty());
    EXPECT_FLOAT_EQ(bar->group->alpha, 0.0f);

    for (const auto& e : Wave(0).EnemyList)
        Kill(e);
    WalkTo(5);
    KEZO::EnemyWaveSystem::OnBossSpawned.Remove(&key);
    ASSERT_EQ(announced.size(), 1u);
    const kp::Ref<kp::GameObject> boss(announced[0]);
    EXPECT_EQ(boss->name(), "Chief(Clone)");
    EXPECT_EQ(Wave(1).EnemyList[1].get(), boss.get());
    EXPECT_EQ(bar->boss(), boss.get());
    Frames(1);
    EXPECT_FLOAT_EQ(bar->group->alpha, 1.0f);
    EXPECT_EQ(bar->nameField->text, "Big Sal");
    EXPECT_FLOAT_EQ(bar->HpSlider->value(), 1.0f);

    // The minion's hits leave the bar on the boss; the boss's own move it. The enemy bar shows the
    // minion, and steps aside for the boss rather than show it twice.
    const kp::Ref<kp::GameObject> minion = Wave(1).EnemyList[0];
    minion->GetComponent<KEZO::HealthSystem>()->SubstractHealth(15);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->HpSlider->value(), 1.0f);
    EXPECT_TRUE(enemyBar->HpSlider->gameObject()->activeSelf());
    boss->GetComponent<KEZO::HealthSystem>()->SubstractHealth(10);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->HpSlider->value(), 0.75f);
    EXPECT_FALSE(enemyBar->HpSlider->gameObject()->activeSelf());
    minion->GetComponent<KEZO::HealthSystem>()->SubstractHealth(3);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->HpSlider->value(), 0.75f);
    EXPECT_TRUE(enemyBar->HpSlider->gameObject()->activeSelf());

    // Felled, it empties and goes two seconds later.
    Kill(boss);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->HpSlider->value(), 0.0f);
    RunFor(1.5);
    EXPECT_FLOAT_EQ(bar->group->alpha, 1.0f);
    RunFor(1.0);
    EXPECT_FLOAT_EQ(bar->group->alpha, 0.0f);
    EXPECT_EQ(bar->boss(), nullptr);
}

TEST_F(FightFeedback, ALaterBossWaitsForTheFirstToFall) {
    auto* bar = Hud<KEZO::BossHealthBar>("BossBar");
    bar->HpSlider = Make("Health")->AddComponent<kp::Slider>();
    Frames(1);
    const kp::Ref<kp::GameObject> first(Enemy({1, 0, 0}, "One")->gameObject());
    const kp::Ref<kp::GameObject> second(Enemy({2, 0, 0}, "Two")->gameObject());
    KEZO::EnemyWaveSystem::OnBossSpawned.Raise(first.get());
    KEZO::EnemyWaveSystem::OnBossSpawned.Raise(second.get());
    EXPECT_EQ(bar->boss(), first.get());
    Kill(first);
    RunFor(2.1);
    EXPECT_EQ(bar->boss(), second.get());
}

// The intro holds the fight still, takes the camera to the boss and back, and names the boss.
TEST_F(FightFeedback, ABossIntroHoldsTheFightWhileTheCameraVisitsTheBoss) {
    BuildLevel();
    auto* intro = Hud<KEZO::BossIntro>("BossIntro");
    intro->txtName = Label(intro, "Name");
    intro->group = Group(intro);
    kp::GameObject* sound = Make("SoundManager");
    sound->AddComponent<kp::AudioSource>();
    auto* music = Make("Music")->AddComponent<kp::AudioSource>();
    sound->AddComponent<KEZO::SoundManager>()->MusicSource = music;
    Frames(2);
    music->clip = KEZO::Master::instance->myLevelData->musicClip[0];
    music->Play();
    for (const auto& e : Wave(0).EnemyList)
        Kill(e);
    const kp::Vec3 home = camera->transform()->position();
    WalkTo(5);
    ASSERT_TRUE(KEZO::BossIntro::Holding());
    EXPECT_TRUE(kp::Time::held());
    const float heldAt = Now();
    EXPECT_EQ(intro->txtName->text, "Big Sal");
    // Its music takes over.
    EXPECT_EQ(music->clip, KEZO::Master::instance->myLevelData->musicClip[1]);
    EXPECT_TRUE(music->isPlaying());

    // Half way: the camera rests on the boss's x; game time has not moved.
    RunRealFor(intro->glideTime + intro->restTime * 0.5);
    EXPECT_NEAR(camera->transform()->position().x, 9.0f, 1e-3f);
    EXPECT_NEAR(camera->transform()->position().y, home.y, 1e-3f);
    EXPECT_FLOAT_EQ(Now(), heldAt);
    EXPECT_FLOAT_EQ(intro->group->alpha, 1.0f);

    // At the end the camera is where it was and time runs again; the card leaves after.
    RunRealFor(intro->glideTime + intro->restTime);
    EXPECT_FALSE(KEZO::BossIntro::Holding());
    EXPECT_FALSE(kp::Time::held());
    EXPECT_FLOAT_EQ(kp::Time::timeScale(), 1.0f);
    EXPECT_GT(Now(), heldAt);
    RunRealFor(intro->cardTime);
    EXPECT_FALSE(intro->playing());
    EXPECT_FLOAT_EQ(intro->group->alpha, 0.0f);
}

// Hit stops, slow motions and the pause's resume set the time scale on their own clocks; none of
// them may end the intro's hold early, and once all have ended the game runs at the speed the
// last of them left.
TEST_F(FightFeedback, ABossIntroHoldsItsFullLengthWhateverElseSetsTheTimeScale) {
    enum class Other { HitStopBefore, HitStopDuring, SlowMotionEndingDuring, SlowMotionOutlasting, Resume };
    struct Case {
        const char* what;
        Other other;
        float scaleRightAfter;  // the time scale as the hold ends
    };
    const Case cases[] = {
        {"a hit stop begun just before", Other::HitStopBefore, 1.0f},
        {"a hit stop begun during", Other::HitStopDuring, 1.0f},
        {"a slow motion ending during", Other::SlowMotionEndingDuring, 1.0f},
        {"a slow motion outlasting it", Other::SlowMotionOutlasting, 0.2f},
        {"the pause's resume", Other::Resume, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Floor();
        kp::GameObject* effects = Make("Main Camera");
        auto* stop = effects->AddComponent<KEZO::HitStop>();
        auto* slow = effects->AddComponent<KEZO::CamSlowMotionDelay>();
        auto* intro = Hud<KEZO::BossIntro>("BossIntro");
        KEZO::EnemyAI* boss = Enemy({4, 0, 0}, "Chief");
        Frames(2);
        const float length = 2 * intro->glideTime + intro->restTime;
        if (c.other == Other::HitStopBefore) stop->Hold(8);
        if (c.other == Other::SlowMotionEndingDuring) slow->StartSlowMotionDelay(0.5f);
        Frames(1);
        KEZO::EnemyWaveSystem::OnBossSpawned.Raise(boss->gameObject());
        ASSERT_TRUE(KEZO::BossIntro::Holding());
        const float heldAt = Now();
        const double start = kp::Time::unscaledTime();
        RunRealFor(0.3);
        if (c.other == Other::HitStopDuring) stop->Hold(8);
        if (c.other == Other::SlowMotionOutlasting) slow->StartSlowMotionDelay(length + 1.0f);
        if (c.other == Other::Resume) kp::Time::SetTimeScale(1);
        // Still to the last frame of the hold.
        double endedEarly = 0;
        while (kp::Time::unscaledTime() + 0.05 < start + length) {
            run().Step();
            if (!endedEarly && (!KEZO::BossIntro::Holding() || Now() != heldAt))
                endedEarly = start + length - kp::Time::unscaledTime();
        }
        EXPECT_EQ(endedEarly, 0) << "the hold ended this many seconds early";
        RunRealFor(0.1);
        EXPECT_FALSE(KEZO::BossIntro::Holding());
        EXPECT_FALSE(kp::Time::held());
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), c.scaleRightAfter);
        EXPECT_GT(Now(), heldAt);
        // Everything has ended: the game runs at its own speed, nothing is left frozen.
        RunRealFor(2.0);
        EXPECT_FALSE(stop->holding());
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), 1.0f);
    }
}

// The screens outlive a reload of the level (or the way back to the menu): an intro running
// there ends with the scene it belonged to, leaving no hold on the next one.
TEST_F(FightFeedback, ASceneLoadEndsABossIntroAndItsHold) {
    assets.Write("scenes/Next.json", R"({"name": "Next", "objects": []})");
    auto* intro = Hud<KEZO::BossIntro>("BossIntro");
    intro->group = Group(intro);
    kp::DontDestroyOnLoad(intro->gameObject());
    KEZO::EnemyAI* boss = Enemy({4, 0, 0}, "Chief");
    Frames(2);
    KEZO::EnemyWaveSystem::OnBossSpawned.Raise(boss->gameObject());
    ASSERT_TRUE(KEZO::BossIntro::Holding());
    RunRealFor(0.3);
    ASSERT_TRUE(run().scenes().LoadNow("Next"));
    EXPECT_FALSE(KEZO::BossIntro::Holding());
    EXPECT_FALSE(kp::Time::held());
    EXPECT_FALSE(intro->playing());
    EXPECT_FLOAT_EQ(intro->group->alpha, 0.0f);
    const float at = Now();
    Frames(2);
    EXPECT_GT(Now(), at);
}

TEST_F(FightFeedback, TheCameraVisitsTheBossOnlyWithinTheArenaBounds) {
    BuildLevel();
    camera->MinLeft = 6;  // the rig may not go past x 6 here
    auto* intro = Hud<KEZO::BossIntro>("BossIntro");
    Frames(2);
    for (const auto& e : Wave(0).EnemyList)
        Kill(e);
    WalkTo(5);
    RunRealFor(intro->glideTime + intro->restTime * 0.5);
    EXPECT_NEAR(camera->transform()->position().x, 6.0f, 1e-3f);
}

// "GO" waits for the cleared wave's gate to open and goes when the fighter passes it.
TEST_F(FightFeedback, GoShowsFromTheOpenedGateUntilTheFighterPassesIt) {
    BuildLevel();
    auto* go = Hud<KEZO::GoIndicator>("Go");
    go->group = Group(go);
    go->txtGo = Label(go, "Label");
    Frames(2);
    EXPECT_FALSE(go->shown());
    EXPECT_FALSE(KEZO::GoIndicator::OpenGate(nullptr));

    Kill(Wave(0).EnemyList[0]);
    Frames(2);
    EXPECT_FALSE(go->shown()) << "the wave still fights";
    Kill(Wave(0).EnemyList[0]);
    float gateX = 0;
    EXPECT_TRUE(KEZO::GoIndicator::OpenGate(&gateX));
    EXPECT_FLOAT_EQ(gateX, 5.0f);
    Frames(1);
    EXPECT_FALSE(go->shown()) << "a moment passes first";
    RunFor(go->delay + 0.05);
    EXPECT_TRUE(go->shown());
    EXPECT_FLOAT_EQ(go->group->alpha, 1.0f);
    // The gate lies at a larger x than the fighter: screen-left in this world.
    EXPECT_EQ(go->txtGo->text, "← GO");

    WalkTo(5);
    EXPECT_FALSE(go->shown());
    EXPECT_FLOAT_EQ(go->group->alpha, 0.0f);
}

TEST_F(FightFeedback, GoShowsForAnOpenableDoorUntilItOpens) {
    Floor();
    Fighter({-3, 0, 0});
    arena = Make("Waves");
    Child(Enemy({1, 0, 0}, "Guard")->gameObject());
    kp::GameObject* door = Child(Make("Door", {-6, 1.5f, 0}, 0, "Door"));
    auto* box = door->AddComponent<kp::BoxCollider>();
    box->size = {1, 3, 10};
    box->isTrigger = true;
    auto* control = door->AddComponent<KEZO::DoorControl>();
    Child(Enemy({-9, 0, 0}, "Beyond")->gameObject());
    waves = arena->AddComponent<KEZO::EnemyWaveSystem>();
    auto* go = Hud<KEZO::GoIndicator>("Go");
    go->txtGo = Label(go, "Label");
    Frames(2);
    Kill(Wave(0).EnemyList[0]);
    EXPECT_TRUE(control->isOpenEnable);
    RunFor(go->delay + 0.05);
    EXPECT_TRUE(go->shown());
    EXPECT_EQ(go->txtGo->text, "GO →") << "the door lies at a smaller x: screen-right";
    WalkTo(-6);
    EXPECT_TRUE(control->isOpen);
    EXPECT_FALSE(go->shown());
}

}  // namespace
}  // namespace kezo::enemy_test
