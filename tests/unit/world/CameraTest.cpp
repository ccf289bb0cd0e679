// The level camera: follow rate and bounds, the wave barrier as the right limit, the fixed view,
// the victory orbit, the shake's length and rest, and slow motion requested twice.
#include <gtest/gtest.h>

#include <cmath>

#include "level/GameManager.h"
#include "platform/physics/Collider.h"
#include "unit/level/LevelBootFixture.h"
#include "world/CamShake.h"
#include "world/CamSlowMotionDelay.h"
#include "world/CameraFollow.h"

namespace kezo::level_test {
namespace {

using KEZO::CameraFollow;

struct CameraRig : LevelBootFixture {
    kp::GameObject* player = nullptr;
    kp::GameObject* rig = nullptr;
    CameraFollow* follow = nullptr;

    // A fighter at `target` and the rig, which finds it on its first frame.
    void Build(kp::Vec3 target, float damp) {
        Start();
        player = kp::GameObject::Create("Hero");
        player->SetTag("Player");
        player->transform()->SetPosition(target);
        rig = kp::GameObject::Create("Rig");
        rig->SetActive(false);
        follow = rig->AddComponent<CameraFollow>();
        follow->DampX = follow->DampY = follow->DampZ = damp;
        follow->MinLeft = 0;
        follow->MaxRight = -20;
        follow->heightOffset = -3;
        follow->distanceToTarget = 8;
        rig->SetActive(true);
    }
};

TEST_F(CameraRig, HoldsItsSidewaysTravelBetweenTheBoundsOrTheWaveBarrier) {
    struct Case {
        const char* name;
        float targetX;
        float barrierX;  // NAN: no barrier
        bool useBarrier;
        float expectedX;
    } cases[] = {
        {"left of MinLeft", 5, NAN, false, 0},
        {"right of MaxRight", -30, NAN, false, -20},
        {"between", -7, NAN, false, -7},
        {"barrier limits", -30, -12, true, -10},
        {"barrier ignored unless asked", -30, -12, false, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({c.targetX, 1, 0}, 1000);
        follow->AdditionalOffset = {0, 0.5f, 0};
        kp::GameObject* barrier = nullptr;
        if (!std::isnan(c.barrierX)) {
            barrier = kp::GameObject::Create("Barrier");
            barrier->transform()->SetPosition({c.barrierX, 0, 0});
            follow->CurrentAreaCollider = barrier->AddComponent<kp::BoxCollider>();
            follow->AreaColliderViewOffset = 2;
        }
        follow->UseWaveAreaCollider = c.useBarrier;
        Frames(3);
        const kp::Vec3 at = rig->transform()->position();
        EXPECT_NEAR(at.x, c.expectedX, 1e-4f);
        EXPECT_NEAR(at.y, 1 + 3 + 0.5f, 1e-4f);
        EXPECT_NEAR(at.z, 8, 1e-4f);  // depth is absolute unless FollowZAxis
        if (barrier) {
            kp::Destroy(barrier);
            Frames(2);
            EXPECT_FALSE(follow->UseWaveAreaCollider);  // cleared with its barrier gone
        }
        engine.reset();
    }
}

TEST_F(CameraRig, ClosesFivePercentOfTheGapPerFrameAtSixtyFrames) {
    Build({0, 0, 0}, 3);
    Frames(1);  // placed on the target
    player->transform()->SetPosition({-10, 0, 0});
    Frames(1);
    EXPECT_NEAR(rig->transform()->position().x, -0.5f, 1e-3f);
}

TEST_F(CameraRig, TheLevelsCameraVariantPicksTheFollow) {
    struct Case {
        int variant;
        float expectedY;  // fighter at y 1, heightOffset -3, heightOffset_PG 7.7
        bool turned;      // the normal follow sets the fixed view
    } cases[] = {{0, 4, true}, {1, 11.7f, false}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Build({-5, 1, 0}, 1000);
        kp::LogCapture quiet;  // the controller misses the catalogue and run-wide templates here
        kp::GameObject* level = kp::GameObject::Create("GameManager");
        auto* controller = level->AddComponent<KEZO::GameManager>();
        controller->CameraPos = c.variant;
        Frames(1);  // the first frame places the rig on the fighter whatever the variant
        rig->transform()->SetPosition({-5, 0, 8});
        rig->transform()->SetRotation(kp::IdentityQuat());
        Frames(2);
        EXPECT_NEAR(rig->transform()->position().y, c.expectedY, 1e-3f);
        EXPECT_EQ(rig->transform()->forward().z < -0.5f, c.turned);
        engine.reset();
    }
}

TEST_F(CameraRig, LooksDownTheDepthAxisPitchedByTwiceTheViewAngle) {
    Build({-5, 0, 0}, 3);
    follow->viewAngle = -30;
    Frames(1);
    const float theta = std::atan(-30.0f / 180.0f);
    const kp::Vec3 forward = rig->transform()->forward();
    EXPECT_NEAR(forward.x, 0, 1e-4f);
    EXPECT_NEAR(forward.y, std::sin(2 * theta), 1e-4f);
    EXPECT_NEAR(forward.z, -std::cos(2 * theta), 1e-4f);
}

TEST_F(CameraRig, VictoryOrbitsAroundTheFighter) {
    Build({-5, 0, 1}, 3);
    Frames(1);
    follow->Victory();
    EXPECT_EQ(rig->transform()->position(), kp::Vec3(-5, 0 + 3 + 2.5f, 1 + 8));
    const kp::Vec3 focus(-5, 1.3f, 1);
    EXPECT_EQ(follow->target_Victory, focus);
    player->transform()->SetPosition({50, 0, 0});  // the orbit no longer follows
    Frames(60);
    const kp::Vec3 at = rig->transform()->position();
    EXPECT_GT(std::abs(at.x - -5.0f), 1.5f);  // about 2 units of sideways drift in a second
    EXPECT_NEAR(glm::distance(at, focus), glm::distance(kp::Vec3(-5, 5.5f, 9), focus), 0.5f);
    EXPECT_GT(glm::dot(rig->transform()->forward(), glm::normalize(focus - at)), 0.999f);
}

struct CameraEffects : LevelBootFixture {
    kp::GameObject* camera = nullptr;
    void Build() {
        Start();
        kp::GameObject* rig = kp::GameObject::Create("Rig");
        camera = kp::GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->transform()->SetParent(rig->transform(), false);
    }
};

TEST_F(CameraEffects, AShakeLastsAQuarterSecondAndReturnsToRest) {
    Build();
    auto* shake = camera->AddComponent<KEZO::CamShake>();
    shake->camShakeY.keys = {{0, 0}, {0.1f, 1}, {0.5f, 0}};
    shake->camShakeX.keys = {{0, 0}, {0.2f, -1}, {0.5f, 0}};
    shake->Shake(0.1f);
    float largest = 0;
    int frames = 0;
    while (shake->RunningSequenceCount() > 0 && frames < 100) {
        Frames(1);
        ++frames;
        largest = std::max(largest, glm::length(camera->transform()->localPosition()));
    }
    // 15 frames of 1/60 s sample the curves; the 16th puts the camera back.
    EXPECT_EQ(frames, 16);
    EXPECT_NEAR(largest, 0.1f, 0.03f);
    EXPECT_EQ(camera->transform()->localPosition(), kp::Vec3(0));
}

TEST_F(CameraEffects, TwoSlowMotionRequestsEndTheirDurationAfterTheSecond) {
    struct Case {
        const char* settings;  // nullptr: no GameSettings asset
        float restored;
    } cases[] = {{R"({"timeScale": 0.9})", 0.9f}, {nullptr, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no settings");
        if (c.settings) assets.Write("data/GameSettings.json", c.settings);
        Build();
        auto* slow = camera->AddComponent<KEZO::CamSlowMotionDelay>();
        slow->StartSlowMotionDelay(0.2f);
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), 0.2f);
        Frames(6);  // 0.1 s of real time
        slow->StartSlowMotionDelay(0.2f);
        Frames(11);  // 0.2833 s after the first request
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), 0.2f);
        Frames(2);  // 0.3167 s
        EXPECT_FLOAT_EQ(kp::Time::timeScale(), c.restored);
        kp::Time::SetTimeScale(1);
        engine.reset();
        std::filesystem::remove(assets.path() / "data/GameSettings.json");
    }
}

}  // namespace
}  // namespace kezo::level_test
