// The shipped enemies load as complete units of different kinds, with the names list and the
// catalogue's enemy types.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/LevelData.h"
#include "data/Master.h"
#include "enemies/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TextAsset.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"
#include "world/SimpleBlobShadow.h"

namespace {

using namespace kezo::platform;

// The shipped enemy types (their bodies are checked and written by tools/body_assets.cpp).
const std::vector<std::string>& Enemies() {
    // Built on the first call and returned by reference; the size checks that close the next test
    // follow its length, so a name added here needs no new count there.
    static const std::vector<std::string> names = {"Thug", "Brawler", "Striker", "Boss", "Knifer", "Kingpin"};
    return names;
}

// Every shipped enemy loads as a complete unit, and the types differ where a player sees it.
TEST(EnemyTemplates, ShippedEnemiesAreCompleteUnitsOfDifferentKinds) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    // Each set drops duplicates, so a type that shares a value with another leaves its set one
    // short of the number of names.
    std::set<float> heights, speeds, radii;
    std::set<std::string> attackLists;
    for (const std::string& name : Enemies()) {
        SCOPED_TRACE(name);
        std::string error;
        GameObject* t = Resources::LoadTemplate("Enemies/" + name, &error);
        // ASSERT leaves the test at once, which keeps the dereferences below off a null template;
        // the EXPECT checks let it go on.
        ASSERT_NE(t, nullptr) << error;
        EXPECT_EQ(t->tag(), "Enemy");
        EXPECT_EQ(t->layer(), 8);
        auto* body = t->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        // Masking first means every rotation bit must be set, while other constraint bits may be
        // set as well.
        EXPECT_EQ(body->constraints & kFreezeRotation, kFreezeRotation);
        auto* capsule = t->GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        ASSERT_NE(t->GetComponent<KEZO::HealthSystem>(), nullptr);
        auto* mind = t->GetComponent<KEZO::EnemyAI>();
        ASSERT_NE(mind, nullptr);
        // Compares addresses: the mind has to refer to the components on its own object, not to
        // equal ones elsewhere.
        EXPECT_EQ(mind->rb.get(), body);
        EXPECT_EQ(mind->capsule.get(), capsule);
        ASSERT_TRUE(mind->animator);
        EXPECT_EQ(mind->animator->gameObject()->name(), "Model");
        EXPECT_NEAR(mind->animator->transform()->localEulerAngles().y, 90.0f, 1e-3f);
        ASSERT_NE(mind->animator->GetComponent<Animator>(), nullptr);
        EXPECT_TRUE(mind->animator->GetComponent<Animator>()->controller);
        ASSERT_TRUE(mind->pickupPos);
        ASSERT_TRUE(mind->enemyNamesList);
        // The loop below indexes three attacks, so the exact count is settled first.
        ASSERT_EQ(mind->AttackList.size(), 3u);
        std::string attacks;
        for (size_t i = 0; i < 3; ++i) {
            const KEZO::DamageObject& a = mind->AttackList[i];
            // Triggers count from one: index 0 must hold "Attack1" and index 2 "Attack3".
            EXPECT_EQ(a.animTrigger, "Attack" + std::to_string(i + 1));
            EXPECT_GT(a.duration, 0.5f);  // every attack clip is at least 0.5 s long
            EXPECT_GT(a.CollSize, 0.5f);
            // The box reaches a fighter standing at the attack range.
            EXPECT_GE(a.collDistance + a.CollSize / 2 + 0.3f, mind->attackRangeDistance);
            // Joins the attacks into one text; a knock-down lasting 0.6 with size 1 adds
            // "0.600000/1.000000k ". Damage and reach are left out, so a difference in those alone
            // does not tell two types apart.
            attacks +=
                std::to_string(a.duration) + "/" + std::to_string(a.CollSize) + (a.knockDown ? "k " : " ");
        }
        // Two types may share single attacks, as long as the whole sequence of three differs.
        attackLists.insert(attacks);
        Transform* shadow = t->transform()->Find("BlobShadow");
        ASSERT_NE(shadow, nullptr);
        EXPECT_NE(shadow->gameObject()->GetComponent<KEZO::SimpleBlobShadow>(), nullptr);
        heights.insert(capsule->height);
        radii.insert(capsule->radius);
        speeds.insert(mind->walkSpeed);
    }
    // With six names, two equal heights would leave five entries and fail here.
    EXPECT_EQ(heights.size(), Enemies().size());
    EXPECT_EQ(radii.size(), Enemies().size());
    EXPECT_EQ(speeds.size(), Enemies().size());
    EXPECT_EQ(attackLists.size(), Enemies().size());
    Log::SetEcho(true);
}

// The catalogue fields the shipped enemies, every tier of every level gets an enemy, and the
// names list has names.
TEST(EnemyTemplates, TheCatalogueFieldsEveryTierOfEveryLevel) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    // Capturing starts before the Master exists, so messages from its creation and first frame are
    // counted below.
    LogCapture log;
    auto* master = GameObject::Create("Master")->AddComponent<KEZO::Master>();
    // The Master's data is read only after this frame has run.
    engine.engine->RunFrames(1);
    // Echo is back on before the first ASSERT that could end the test early.
    Log::SetEcho(true);
    ASSERT_TRUE(master->myLevelData);
    for (const KEZO::EnemyData& e : master->myLevelData->enermyData)
        EXPECT_TRUE(e.Prefab) << e.name;
    EXPECT_EQ(log.CountContaining("Master: "), 0);
    const int levels = master->myReskin_job.myReskin_Job_Setting.NumberLevel;
    // The loop indexes one entry for each level up to this count, so a mismatch must stop the test
    // here.
    ASSERT_EQ(static_cast<int>(master->enemy_List_4_Level.size()), levels);
    std::set<std::string> bosses;
    for (int i = 0; i < levels; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& pools = master->enemy_List_4_Level[static_cast<size_t>(i)];
        // Listing the pools by address avoids copying them; the first empty one ends the test,
        // with the level number in the trace.
        for (const auto* pool : {&pools.LV1_Enemy, &pools.LV2_Enemy, &pools.LV3_Enemy, &pools.Boss_Enemy})
            ASSERT_FALSE(pool->empty());
        // Names gather over all levels, so a boss has to turn up in at least one level, not in
        // each.
        for (const auto& b : pools.Boss_Enemy)
            bosses.insert(b->name());
    }
    EXPECT_TRUE(bosses.count("Boss"));
    EXPECT_TRUE(bosses.count("Kingpin"));
    const auto names = kezo::platform::TextAsset::Load("EnemyNames.txt");
    ASSERT_TRUE(names);
    // Counts line breaks, not names: ten names with no break after the last give 9 and fail.
    EXPECT_GE(std::count(names->text.begin(), names->text.end(), '\n'), 10);
}

}  // namespace
