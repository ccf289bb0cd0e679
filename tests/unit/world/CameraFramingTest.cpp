// The level camera's framing: the fighter held where asked across the playable rectangle and
// never let out of it, the rig stopping where the level's end or the gate meets the rectangle's
// edge, the rig left alone while time stands still, the feet kept above a banner's room, an
// engaging enemy taken in (pulling back when it is far), and a jump followed only a little. The screen is the
// 1280x720 null screen; without a screen canvas the playable rectangle is the screen less the banner's room
// when it is kept.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/EnemyAI.h"
#include "enemies/EnemyManager.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "unit/level/LevelBootFixture.h"
#include "world/CameraFollow.h"
#include "world/PlayableArea.h"

namespace kezo::level_test {
namespace {

using KEZO::CameraFollow;

constexpr float kWidth = 1280, kHeight = 720;

struct Framing : LevelBootFixture {
    kp::GameObject* player = nullptr;
    kp::GameObject* rig = nullptr;
    kp::Camera* camera = nullptr;
    CameraFollow* follow = nullptr;

    void TearDown() override {
        kp::Time::SetTimeScale(1);
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
        LevelBootFixture::TearDown();
    }
    // The shipped rig's geometry (depth 10, 3.8 above the fighter, looking down) with framing on.
    void Build(kp::Vec3 at, float damp = 3) {
        Start();
        player = kp::GameObject::Create("Hero");
        player->SetTag("Player");
        player->transform()->SetPosition(at);
        rig = kp::GameObject::Create("Rig");
        rig->SetActive(false);
        follow = rig->AddComponent<CameraFollow>();
        follow->distanceToTarget = 10;
        follow->heightOffset = -3.8f;
        follow->viewAngle = -20;
        follow->DampX = follow->DampY = follow->DampZ = damp;
        follow->MinLeft = 100;  // out of the way unless a test sets bounds
        follow->MaxRight = -100;
        follow->FitToPlayableArea = true;
        kp::GameObject* lens = kp::GameObject::Create("Main Camera");
        lens->SetTag("MainCamera");
        lens->transform()->SetParent(rig->transform(), false);
        camera = lens->AddComponent<kp::Camera>();
        camera->fieldOfView = 42;
        rig->SetActive(true);
    }
    kp::Vec3 Screen(kp::Vec3 world) const { return camera->WorldToScreenPoint(world); }
    kp::Vec3 Middle(const kp::GameObject* g) const {
        return Screen(g->transform()->position() + kp::Vec3(0, follow->BodyHeight * 0.5f, 0));
    }
    float Margin() const { return follow->ScreenMargin * kHeight; }
};

TEST_F(Framing, HoldsTheFighterAtItsAnchorAcrossTheRectangle) {
    struct Case {
        float anchor;
    } cases[] = {{0.25f}, {0.5f}, {0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        Build({-5, 0, 0}, 1000);
        follow->FrameAnchor = c.anchor;
        Frames(3);
        const float left = Margin(), right = kWidth - Margin();
        EXPECT_NEAR(Middle(player).x, left + (right - left) * c.anchor, 1.0f);
        engine.reset();
    }
}

TEST_F(Framing, NeverLetsTheFighterOutWhateverTheFollowRate) {
    Build({0, 0, 0}, 0.5f);  // a lazy follow
    Frames(5);
    player->transform()->SetPosition({-9, 0, 1.5f});  // knocked far to screen-right in one frame
    Frames(1);
    const kp::Vec3 s = Middle(player);
    EXPECT_LE(s.x, kWidth - Margin() + 0.5f);
    EXPECT_GE(s.x, kWidth - Margin() - 2.0f);  // pushed in no further than needed
}

TEST_F(Framing, StopsWhereTheLevelsEndsOrTheGateMeetTheRectanglesEdges) {
    struct Case {
        const char* name;
        kp::Vec3 fighter;
        bool gate;
        float world;  // the point that lands on the edge
        bool leftEdge;
    } cases[] = {
        {"the west end at the left edge", {5.5f, 0, 0}, false, 5.8f, true},
        {"the east end at the right edge", {-71.9f, 0, 0}, false, -72.3f, false},
        {"a unit beyond the gate at the right edge", {-11.2f, 0, 0}, true, -13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.fighter, 1000);
        follow->PlayableLeft = 5.8f;
        follow->PlayableRight = -72.3f;
        if (c.gate) {
            kp::GameObject* barrier = kp::GameObject::Create("Barrier");
            barrier->transform()->SetPosition({-12, 4, 0});
            follow->CurrentAreaCollider = barrier->AddComponent<kp::BoxCollider>();
            follow->UseWaveAreaCollider = true;
            follow->GateViewMargin = 1;
        }
        Frames(3);
        const float edge = c.leftEdge ? Margin() : kWidth - Margin();
        EXPECT_NEAR(Screen({c.world, follow->BodyHeight * 0.5f, c.fighter.z}).x, edge, 1.0f);
        const kp::Vec3 s = Middle(player);
        EXPECT_TRUE(s.x > Margin() - 0.5f && s.x < kWidth - Margin() + 0.5f);  // the fighter is still in
        engine.reset();
    }
}

TEST_F(Framing, LeavesTheRigWhereItIsWhileTimeStandsStill) {
    Build({0, 0, 0}, 3);
    Frames(5);
    kp::Time::SetTimeScale(0);  // a hit stop, a pause, or a boss's entrance driving the rig itself
    const kp::Vec3 elsewhere(-20, 3.8f, 10);  // sideways only: the height follows at its own pace
    rig->transform()->SetPosition(elsewhere);
    player->transform()->SetPosition({4, 0, 0});
    Frames(5);
    EXPECT_EQ(rig->transform()->position(), elsewhere);
    kp::Time::SetTimeScale(1);
    Frames(1);
    const kp::Vec3 s = Middle(player);
    EXPECT_TRUE(s.x > Margin() - 0.5f && s.x < kWidth - Margin() + 0.5f);  // back on the fighter at once
}

TEST_F(Framing, KeepsTheFeetAboveTheBannersRoom) {
    Build({-5, 0, 2.8f}, 1000);  // the front edge of the road, where the feet show lowest
    follow->ReserveBannerSpace = true;
    Frames(3);
    const float banner =
        static_cast<float>(kp::BannerSize::AnchoredAdaptive(-1).height) * kp::AdPixelsPerPoint();
    EXPECT_NEAR(Screen(player->transform()->position()).y, banner + Margin(), 1.0f);
    follow->ReserveBannerSpace = false;  // the rig goes back to its height over the fighter
    Frames(3);
    EXPECT_NEAR(rig->transform()->position().y, 3.8f, 1e-3f);
}

TEST_F(Framing, TakesInAnEngagingEnemyAndPullsBackWhenItIsFar) {
    Build({-5, 0, 0}, 1000);
    Frames(3);
    const float near = glm::distance(rig->transform()->position(), player->transform()->position());
    // Without a screen canvas the rectangle is the whole 13-unit-wide view: 15 units do not fit.
    follow->FrameEnemyRange = 20;
    kp::GameObject* foe = kp::GameObject::Create("Foe");
    foe->transform()->SetPosition({-20, 0, 0});
    auto* mind = foe->AddComponent<KEZO::EnemyAI>();
    mind->enableAI = false;
    KEZO::EnemyManager::enemyList.emplace_back(foe);
    KEZO::EnemyManager::getActiveEnemies();
    struct Case {
        float maxDolly;
        bool inside;
    } cases[] = {{0, false}, {3.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDolly);
        follow->MaxDolly = c.maxDolly;
        Frames(120);
        const kp::Vec3 s = Middle(foe);
        EXPECT_EQ(s.x < kWidth - Margin() + 0.5f, c.inside) << "at " << s.x;
        const kp::Vec3 me = Middle(player);
        EXPECT_TRUE(me.x > Margin() - 0.5f && me.x < kWidth - Margin() + 0.5f);
        const float distance = glm::distance(rig->transform()->position(), player->transform()->position());
        EXPECT_EQ(distance > near + 1, c.inside);
    }
    mind->enemyTactic = KEZO::ENEMYTACTIC::KEEPMEDIUMDISTANCE;  // a waiting enemy is not framed
    Frames(600);
    EXPECT_NEAR(glm::distance(rig->transform()->position(), player->transform()->position()), near, 0.05f);
}

TEST_F(Framing, AJumpLiftsTheRigOnlyAShareOfItsRiseUntilTheFootingRises) {
    struct Case {
        const char* name;
        float memory, share, limit;
        float liftAfterHalfASecond;  // fighter 2 units up since then
        float liftAfterTwoSeconds;
    } cases[] = {
        {"as the fighter's height", 0, 1, 1000, 2, 2},
        {"a quarter of the rise, at most half a unit", 1.2f, 0.25f, 0.5f, 0.5f, 2},
        {"a tenth of the rise", 1.2f, 0.1f, 0.5f, 0.2f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({-5, 0, -2}, 1000);
        follow->FootingMemory = c.memory;
        follow->JumpFollowShare = c.share;
        follow->JumpFollowLimit = c.limit;
        Frames(3);
        const float rest = rig->transform()->position().y;
        player->transform()->SetPosition({-5, 2, -2});
        Frames(30);
        EXPECT_NEAR(rig->transform()->position().y - rest, c.liftAfterHalfASecond, 1e-3f);
        Frames(90);  // still up there after the memory: it stands on something
        EXPECT_NEAR(rig->transform()->position().y - rest, c.liftAfterTwoSeconds, 1e-3f);
        engine.reset();
    }
}

}  // namespace
}  // namespace kezo::level_test
