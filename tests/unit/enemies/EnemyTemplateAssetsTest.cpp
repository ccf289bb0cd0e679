// The enemies' bodies in their templates come from the humanoid model: the bone hierarchy under
// each template's "Model" (between the "// <humanoid NAME>" and "// </humanoid>" lines) and the
// parts file assets/models/Enemies/NAME.json. The first test checks that the shipped files are
// what the humanoid model builds for each enemy's look; run it with KEZO_WRITE_ENEMY_ASSETS=1 to
// write them instead (after a change to the skeleton, the parts or a look):
//
//   KEZO_WRITE_ENEMY_ASSETS=1 build/tests/kezo_unit_tests --gtest_filter='EnemyTemplates.Shipped*'
//
// The other tests load the shipped templates, the names list and the catalogue's enemy types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BodyAssetWriter.h"
#include "TestSupport.h"
#include "data/LevelData.h"
#include "data/Master.h"
#include "enemies/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "platform/anim/HumanoidModel.h"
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

struct EnemyLook {
    const char* name;
    HumanoidLook look;
};

HumanoidLook Look(float height, float bulk, float shoulders, Color top, Color bottoms, Color accent) {
    HumanoidLook look;
    look.height = height;
    look.bulk = bulk;
    look.shoulders = shoulders;
    look.top = top;
    look.bottoms = bottoms;
    look.accent = accent;
    return look;
}

const std::vector<EnemyLook>& Enemies() {
    static const std::vector<EnemyLook> enemies = [] {
        HumanoidLook thug =
            Look(0.98f, 1.05f, 1.0f, {0.36f, 0.44f, 0.3f}, {0.27f, 0.24f, 0.2f}, {0.55f, 0.42f, 0.2f});
        thug.skin = {0.84f, 0.64f, 0.5f};
        thug.gloves = {0.3f, 0.3f, 0.3f};
        thug.shoes = {0.32f, 0.2f, 0.12f};
        thug.bareArms = true;
        HumanoidLook brawler =
            Look(1.06f, 1.3f, 1.18f, {0.45f, 0.2f, 0.55f}, {0.1f, 0.1f, 0.12f}, {0.95f, 0.5f, 0.1f});
        brawler.skin = {0.7f, 0.5f, 0.38f};
        brawler.hair = {0.05f, 0.05f, 0.05f};
        brawler.gloves = {0.15f, 0.15f, 0.15f};
        HumanoidLook striker =
            Look(1.02f, 0.9f, 0.95f, {0.92f, 0.42f, 0.1f}, {0.15f, 0.25f, 0.55f}, {0.1f, 0.1f, 0.1f});
        striker.skin = {0.95f, 0.78f, 0.64f};
        striker.hair = {0.55f, 0.3f, 0.1f};
        striker.cap = true;
        HumanoidLook boss =
            Look(1.22f, 1.45f, 1.3f, {0.12f, 0.12f, 0.14f}, {0.45f, 0.08f, 0.1f}, {0.95f, 0.75f, 0.15f});
        boss.headSize = 1.05f;
        boss.skin = {0.55f, 0.38f, 0.28f};
        boss.hair = {0.6f, 0.6f, 0.62f};
        boss.gloves = {0.95f, 0.75f, 0.15f};
        boss.backPiece = true;
        HumanoidLook knifer =
            Look(0.94f, 0.85f, 0.92f, {0.4f, 0.46f, 0.42f}, {0.22f, 0.22f, 0.24f}, {0.75f, 0.1f, 0.12f});
        knifer.skin = {0.88f, 0.7f, 0.56f};
        knifer.hair = {0.1f, 0.08f, 0.06f};
        knifer.gloves = {0.08f, 0.08f, 0.08f};
        knifer.shoes = {0.5f, 0.1f, 0.1f};
        knifer.bareArms = true;
        HumanoidLook kingpin =
            Look(1.14f, 1.32f, 1.22f, {0.92f, 0.92f, 0.88f}, {0.9f, 0.9f, 0.86f}, {0.1f, 0.55f, 0.35f});
        kingpin.headSize = 1.02f;
        kingpin.skin = {0.78f, 0.58f, 0.44f};
        kingpin.hair = {0.2f, 0.12f, 0.06f};
        kingpin.gloves = {0.1f, 0.55f, 0.35f};
        kingpin.shoes = {0.55f, 0.3f, 0.12f};
        kingpin.cap = true;
        kingpin.backPiece = true;
        return std::vector<EnemyLook>{{"Thug", thug}, {"Brawler", brawler}, {"Striker", striker},
                                      {"Boss", boss}, {"Knifer", knifer},   {"Kingpin", kingpin}};
    }();
    return enemies;
}

TEST(EnemyTemplates, ShippedBodiesAreWhatTheHumanoidModelBuilds) {
    const bool write = std::getenv("KEZO_WRITE_ENEMY_ASSETS") != nullptr;
    const std::string assets = std::string(KEZO_SOURCE_DIR) + "/assets/";
    for (const EnemyLook& e : Enemies()) {
        SCOPED_TRACE(e.name);
        const kezo::testing::HumanoidBodyAsset body{
            .name = e.name,
            .look = e.look,
            .meshName = std::string("Enemies/") + e.name,
            .modelSubject = std::string("the ") + e.name,
            .modelWriter = "tests/unit/enemies/EnemyTemplateAssetsTest.cpp from the enemy's look",
            .modelPath = assets + "models/Enemies/" + e.name + ".json",
            .templatePath = assets + "templates/Enemies/" + e.name + ".json"};
        ASSERT_NO_FATAL_FAILURE(kezo::testing::CheckHumanoidBody(body, write));
    }
}

// Every shipped enemy loads as a complete unit, and the types differ where a player sees it.
TEST(EnemyTemplates, ShippedEnemiesAreCompleteUnitsOfDifferentKinds) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    std::set<float> heights, speeds, radii;
    std::set<std::string> attackLists;
    for (const EnemyLook& e : Enemies()) {
        SCOPED_TRACE(e.name);
        std::string error;
        GameObject* t = Resources::LoadTemplate(std::string("Enemies/") + e.name, &error);
        ASSERT_NE(t, nullptr) << error;
        EXPECT_EQ(t->tag(), "Enemy");
        EXPECT_EQ(t->layer(), 8);
        auto* body = t->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->constraints & kFreezeRotation, kFreezeRotation);
        auto* capsule = t->GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        ASSERT_NE(t->GetComponent<KEZO::HealthSystem>(), nullptr);
        auto* mind = t->GetComponent<KEZO::EnemyAI>();
        ASSERT_NE(mind, nullptr);
        EXPECT_EQ(mind->rb.get(), body);
        EXPECT_EQ(mind->capsule.get(), capsule);
        ASSERT_TRUE(mind->animator);
        EXPECT_EQ(mind->animator->gameObject()->name(), "Model");
        EXPECT_NEAR(mind->animator->transform()->localEulerAngles().y, 90.0f, 1e-3f);
        ASSERT_NE(mind->animator->GetComponent<Animator>(), nullptr);
        EXPECT_TRUE(mind->animator->GetComponent<Animator>()->controller);
        ASSERT_TRUE(mind->pickupPos);
        ASSERT_TRUE(mind->enemyNamesList);
        ASSERT_EQ(mind->AttackList.size(), 3u);
        std::string attacks;
        for (size_t i = 0; i < 3; ++i) {
            const KEZO::DamageObject& a = mind->AttackList[i];
            EXPECT_EQ(a.animTrigger, "Attack" + std::to_string(i + 1));
            EXPECT_GT(a.duration, 0.5f);  // every attack clip is at least 0.5 s long
            EXPECT_GT(a.CollSize, 0.5f);
            // The box reaches a fighter standing at the attack range.
            EXPECT_GE(a.collDistance + a.CollSize / 2 + 0.3f, mind->attackRangeDistance);
            attacks += kezo::testing::AssetNum(a.duration) + "/" + kezo::testing::AssetNum(a.CollSize) +
                       (a.knockDown ? "k " : " ");
        }
        attackLists.insert(attacks);
        Transform* shadow = t->transform()->Find("BlobShadow");
        ASSERT_NE(shadow, nullptr);
        EXPECT_NE(shadow->gameObject()->GetComponent<KEZO::SimpleBlobShadow>(), nullptr);
        heights.insert(capsule->height);
        radii.insert(capsule->radius);
        speeds.insert(mind->walkSpeed);
    }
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
    LogCapture log;
    auto* master = GameObject::Create("Master")->AddComponent<KEZO::Master>();
    engine.engine->RunFrames(1);
    Log::SetEcho(true);
    ASSERT_TRUE(master->myLevelData);
    for (const KEZO::EnemyData& e : master->myLevelData->enermyData)
        EXPECT_TRUE(e.Prefab) << e.name;
    EXPECT_EQ(log.CountContaining("Master: "), 0);
    const int levels = master->myReskin_job.myReskin_Job_Setting.NumberLevel;
    ASSERT_EQ(static_cast<int>(master->enemy_List_4_Level.size()), levels);
    std::set<std::string> bosses;
    for (int i = 0; i < levels; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& pools = master->enemy_List_4_Level[static_cast<size_t>(i)];
        for (const auto* pool : {&pools.LV1_Enemy, &pools.LV2_Enemy, &pools.LV3_Enemy, &pools.Boss_Enemy})
            ASSERT_FALSE(pool->empty());
        for (const auto& b : pools.Boss_Enemy)
            bosses.insert(b->name());
    }
    EXPECT_TRUE(bosses.count("Boss"));
    EXPECT_TRUE(bosses.count("Kingpin"));
    const auto names = kezo::platform::TextAsset::Load("EnemyNames.txt");
    ASSERT_TRUE(names);
    EXPECT_GE(std::count(names->text.begin(), names->text.end(), '\n'), 10);
}

}  // namespace
