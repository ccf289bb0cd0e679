/*
 * Checks the world templates by loading them by name through a shared fixture, which gives each
 * test a fresh engine and log capture. The first two tests read components and field values
 * straight off the loaded templates. The third instantiates ten of them, steps the engine and
 * looks at which copies are left, and the last compares sound names held by the components with
 * those in the audio template's JSON. A message in the captured log fails the two tests that check
 * it, even when their other expectations hold.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/BreakableObject.h"
#include "world/DiamondPickup.h"
#include "world/HealthPickup.h"
#include "world/KillBox.h"
#include "world/MaterialRunning.h"
#include "world/Projectile.h"
#include "world/Rotate_Around.h"
#include "world/TimeToLive.h"

namespace kezo::world_test {
namespace {

namespace kp = kezo::platform;

// GoogleTest builds a new fixture for each TEST_F, so copies and log lines don't carry over.
// Members are constructed in declaration order and destroyed in reverse: the capture starts after
// the engine exists and ends before it goes.
struct WorldTemplates : ::testing::Test {
    kezo::testing::TestEngine engine{"", false};
    kp::LogCapture log;

    // Records a failure with the loader's error text but still returns the null, because ASSERT_NE
    // can't be used in a function that returns a value. Callers that go on to use the result need
    // their own ASSERT_NE.
    kp::GameObject* Load(const std::string& name) {
        std::string error;
        kp::GameObject* t = kp::Resources::LoadTemplate(name, &error);
        EXPECT_NE(t, nullptr) << name << ": " << error;
        return t;
    }
};

TEST_F(WorldTemplates, PropsBreakOnTheDestroyableLayerAndDropPickups) {
    for (const char* name : {"Props/Crate", "Props/Barrel"}) {
        kp::GameObject* prop = Load(name);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->layer(), kp::Layers::DestroyableObject) << name;
        auto* breakable = prop->GetComponent<KEZO::BreakableObject>();
        ASSERT_NE(breakable, nullptr) << name;
        // Only checks that a name is set; SoundNamesAreInTheSoundLibrary checks that the name
        // exists.
        EXPECT_FALSE(breakable->hitSFX.empty());
        EXPECT_NE(breakable->destroyedGO.get(), nullptr);
        int withItem = 0;
        // Entries without an item are allowed and not counted, but at least one entry must carry
        // one.
        for (const auto& entry : breakable->mySpawnItemList) {
            if (!entry.spawnItem) continue;
            ++withItem;
            EXPECT_NE(entry.spawnItem->GetComponent<kp::Rigidbody>(), nullptr)
                << "drops pop up by their body";
        }
        EXPECT_GE(withItem, 1) << name;
    }
}

TEST_F(WorldTemplates, PickupsEffectsHazardsAndProjectilesCarryTheirBehaviour) {
    kp::GameObject* diamond = Load("Pickups/Diamond");
    ASSERT_NE(diamond, nullptr);
    EXPECT_NE(diamond->GetComponent<KEZO::DiamondPickup>(), nullptr);
    EXPECT_NE(diamond->GetComponentInChildren<KEZO::Rotate_Around>(true), nullptr);
    kp::GameObject* health = Load("Pickups/Health");
    ASSERT_NE(health, nullptr);
    EXPECT_NE(health->GetComponent<KEZO::HealthPickup>(), nullptr);
    // "HitEffect" and "Effects/HitEffect" are separate template names, so both are loaded; the
    // copies test runs only the first.
    for (const char* name : {"HitEffect", "Effects/HitEffect", "Effects/Dust"}) {
        kp::GameObject* effect = Load(name);
        ASSERT_NE(effect, nullptr);
        auto* life = effect->GetComponent<KEZO::TimeToLive>();
        ASSERT_NE(life, nullptr) << name;
        // The limit is strict: a LifeTime of exactly 1.0 fails.
        EXPECT_LT(life->LifeTime, 1.0f) << name << " is short";
    }
    ASSERT_NE(Load("Effects/CrateDebris"), nullptr);
    kp::GameObject* pit = Load("Hazards/KillBox");
    ASSERT_NE(pit, nullptr);
    EXPECT_NE(pit->GetComponent<KEZO::KillBox>(), nullptr);
    EXPECT_TRUE(pit->GetComponent<kp::Collider>()->isTrigger);
    kp::GameObject* conveyor = Load("Hazards/Conveyor");
    ASSERT_NE(conveyor, nullptr);
    auto* belt = conveyor->GetComponentInChildren<KEZO::MaterialRunning>(true);
    ASSERT_NE(belt, nullptr);
    EXPECT_NE(belt->myMeshRender.get(), nullptr);
    EXPECT_TRUE(belt->GetComponent<kp::Collider>()->isTrigger);
    kp::GameObject* knife = Load("Projectiles/Knife");
    ASSERT_NE(knife, nullptr);
    auto* projectile = knife->GetComponent<KEZO::Projectile>();
    ASSERT_NE(projectile, nullptr);
    EXPECT_GT(projectile->damage.damage, 0);
    EXPECT_FALSE(knife->GetComponent<kp::Rigidbody>()->useGravity);
    // The streamed text is evaluated only when the expectation fails, so Lines()[0] is read only
    // when there is a line.
    EXPECT_EQ(log.Lines().size(), 0u) << log.Lines()[0].text;
}

// Copies placed in a scene live their life: effects go by themselves, the debris blinks out.
TEST_F(WorldTemplates, CopiesRunAndEffectsRemoveThemselves) {
    const std::vector<std::string> names = {
        "Props/Crate",  "Props/Barrel",        "Pickups/Diamond", "Pickups/Health",   "HitEffect",
        "Effects/Dust", "Effects/CrateDebris", "Hazards/KillBox", "Hazards/Conveyor", "Projectiles/Knife"};
    float x = 0;
    for (const std::string& name : names) {
        kp::GameObject* t = Load(name);
        ASSERT_NE(t, nullptr);
        // x grows before it is used, so the copies stand 10 apart, from x = 10 for the crate to x
        // = 100 for the knife.
        kp::Instantiate(t, {x += 10, 20, 0}, kp::IdentityQuat());
    }
    // 300 frames over 5 s is 60 a second, well past the one-second limit the previous test sets
    // for effect lifetimes.
    engine->RunFrames(300);  // 5 s
    // A copy is found by the last part of its template path plus "(Clone)".
    for (const char* gone : {"HitEffect(Clone)", "Dust(Clone)", "CrateDebris(Clone)", "Knife(Clone)"})
        EXPECT_EQ(kp::FindObject(gone), nullptr) << gone;
    // The pickups and the kill box are in neither list; for them this test checks only that
    // running them logs nothing.
    for (const char* stays : {"Crate(Clone)", "Barrel(Clone)", "Conveyor(Clone)"})
        EXPECT_NE(kp::FindObject(stays), nullptr) << stays;
    EXPECT_EQ(log.Lines().size(), 0u) << log.Lines()[0].text;
}

// The effect names the world templates ask for are entries of the level's sound library.
TEST_F(WorldTemplates, SoundNamesAreInTheSoundLibrary) {
    kp::JsonDocument library;
    std::string error;
    ASSERT_TRUE(library.ParseFile(kp::Resources::AssetPath("templates/AudioPlayer.json"), &error)) << error;
    std::set<std::string> names;
    kp::JsonRef components = library.root().find("components");
    for (size_t i = 0; i < components.size(); ++i) {
        // dump() gives JSON text, so the quotes are part of the compared string.
        if (components[i].find("type").dump() != "\"AudioPlayer\"") continue;
        kp::JsonRef list = components[i].find("AudioList");
        for (size_t j = 0; j < list.size(); ++j)
            if (kp::JsonRef name = list[j].find("name"); name.isString()) names.insert(name.asString());
    }
    // Stops here when no names were collected, rather than failing once for each sound below.
    ASSERT_FALSE(names.empty());
    const std::vector<std::string> used = {
        Load("Props/Crate")->GetComponent<KEZO::BreakableObject>()->hitSFX,
        Load("Props/Barrel")->GetComponent<KEZO::BreakableObject>()->hitSFX,
        Load("Pickups/Diamond")->GetComponent<KEZO::DiamondPickup>()->pickupSFX,
        Load("Pickups/Health")->GetComponent<KEZO::HealthPickup>()->pickupSFX,
        Load("Projectiles/Knife")->GetComponent<KEZO::Projectile>()->damage.hitSFX};
    for (const std::string& name : used)
        EXPECT_TRUE(names.count(name)) << name;
}

}  // namespace
}  // namespace kezo::world_test
