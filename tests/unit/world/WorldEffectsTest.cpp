#include <set>

#include "WorldFixture.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "world/FlickerEffect.h"
#include "world/MaterialRunning.h"
#include "world/TimeToLive.h"

namespace kezo::world_test {
namespace {

using WorldEffects = WorldFixture;

TEST_F(WorldEffects, TimeToLiveRemovesItsObjectAfterItsLifeTime) {
    kp::GameObject* puff = Make("Puff");
    puff->AddComponent<KEZO::TimeToLive>()->LifeTime = 0.5f;
    Frames(27);  // 0.45 s
    EXPECT_NE(kp::FindObject("Puff"), nullptr);
    Frames(6);
    EXPECT_EQ(kp::FindObject("Puff"), nullptr);
}

TEST_F(WorldEffects, FlickerWaitsThenBlinksThenSwitchesOffAndGoes) {
    kp::GameObject* effect = Make("Dying");
    kp::GameObject* body = Make("Body");
    auto* flicker = effect->AddComponent<KEZO::FlickerEffect>();
    flicker->GFX = {body};
    flicker->DestroyOnFinish = true;

    std::set<bool> seen;
    for (int i = 0; i < 75; ++i) {  // the 1.3 s pause
        Frames(1);
        seen.insert(body->activeSelf());
    }
    EXPECT_EQ(seen, std::set<bool>{true}) << "untouched during the pause";
    seen.clear();
    int switches = 0;
    bool last = body->activeSelf();
    for (int i = 0; i < 115; ++i) {  // within the 2 s of blinking
        Frames(1);
        seen.insert(body->activeSelf());
        switches += body->activeSelf() != last;
        last = body->activeSelf();
    }
    EXPECT_EQ(seen.size(), 2u);
    // About 15 to 35 radians per second: roughly 25 to 45 switches in 2 s.
    EXPECT_GT(switches, 15);
    EXPECT_LT(switches, 50);
    Frames(10);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(kp::FindObject("Dying"), nullptr);
}

// The belt's texture runs while it is enabled, each renderer with its own material. Its push is
// for a fighter standing on it (ConveyorTest, with the shipped fighter): an enemy, and a body
// tagged "Player" that no movement reports standing, are left alone.
TEST_F(WorldEffects, ConveyorScrollsItsTextureAndPushesNeitherEnemiesNorBodiesNotStanding) {
    kp::GameObject* belt = Make("Belt", {0, 0, 0});
    auto* renderer = belt->AddComponent<kp::MeshRenderer>();
    auto shared = std::make_shared<kp::Material>("Belt");
    renderer->materials = {shared};
    auto* zone = belt->AddComponent<kp::BoxCollider>();
    zone->size = {20, 2, 4};
    zone->isTrigger = true;
    auto* conveyor = belt->AddComponent<KEZO::MaterialRunning>();
    conveyor->moveVector = {1, 0};
    conveyor->forcePush = 10;
    kp::GameObject* hero = Unit("Hero", {-2, 0, 0}, "Player", kp::Layers::Player);
    kp::GameObject* goon = Unit("Goon", {2, 0, 0}, "Enemy", kp::Layers::Enemy);

    Frames(60);
    EXPECT_EQ(conveyor->myMeshRender.get(), renderer);
    EXPECT_NEAR(conveyor->moveOffset.x, 0.5f, 0.01f);
    EXPECT_EQ(renderer->material()->GetTextureOffset(kp::Material::kMainTex), conveyor->moveOffset);
    EXPECT_EQ(shared->GetTextureOffset(kp::Material::kMainTex), kp::Vec2(0)) << "other users keep theirs";
    EXPECT_EQ(hero->GetComponent<kp::Rigidbody>()->velocity().x, 0.0f);
    EXPECT_EQ(goon->GetComponent<kp::Rigidbody>()->velocity().x, 0.0f);

    conveyor->isEnable = false;
    Frames(2);
    const kp::Vec2 offset = conveyor->moveOffset;
    Frames(10);
    EXPECT_EQ(conveyor->moveOffset, offset);
}

}  // namespace
}  // namespace kezo::world_test
