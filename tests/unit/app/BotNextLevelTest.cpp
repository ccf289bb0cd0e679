// On the level-complete panel the bot does what a person does: it waits about a second, then
// touches the NEXT button once, in the middle, with one finger that lifts on the next frame; the
// touch reaches the button, whose click hides the panel and starts the next level.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "app/Bot.h"
#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "ui/UIManager.h"

namespace kezo::bot_test {
namespace {

namespace kp = kezo::platform;

struct BotNextLevel : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    kp::InputSystem* input = nullptr;
    struct Seen {
        int64_t frame;
        kp::InputEvent event;
    };
    std::vector<Seen> touches;

    void SetUp() override {
        kp::Log::SetEcho(false);
        engine = std::make_unique<kezo::testing::TestEngine>("", true);
        kp::Engine& e = *engine->engine;
        input = kp::InputSystem::Install(e);
        e.AddSystem(std::make_unique<kp::UISystem>());
        KEZO::FighterBot::Install(e, KEZO::FighterBotDef{});
    }
    void TearDown() override {
        engine.reset();
        kp::Log::SetEcho(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->engine->Step();
            for (const kp::InputEvent& ev : input->frameEvents())
                if (ev.kind == kp::InputEventKind::Touch) touches.push_back({kp::Time::frameCount(), ev});
        }
    }
};

TEST_F(BotNextLevel, TouchesTheMiddleOfNextOnceThePanelHasShownForASecond) {
    kp::GameObject* ui = kp::Instantiate(kp::Resources::LoadTemplate("UI"));
    ASSERT_NE(ui, nullptr);
    KEZO::UIManager* screens = KEZO::UIManager::instance.get();
    ASSERT_NE(screens, nullptr);
    kp::GameObject* level = kp::GameObject::Create("GameManager");
    level->AddComponent<KEZO::GameManager>();
    Frames(2);
    KEZO::GameManager::instance->isVictory = true;
    screens->GameComplete();
    const int64_t shownAt = kp::Time::frameCount();
    kp::Transform* next = screens->Panel_Complete->transform()->Find("Card/btnNext");
    ASSERT_NE(next, nullptr);

    Frames(50);
    EXPECT_TRUE(touches.empty()) << "touched after " << touches.front().frame - shownAt << " frames";
    Frames(30);
    ASSERT_EQ(touches.size(), 2u);
    const Seen& down = touches[0];
    const Seen& up = touches[1];
    EXPECT_NEAR(static_cast<double>(down.frame - shownAt), 61.0, 3.0);  // one second at 60 frames a second
    EXPECT_EQ(down.event.phase, kp::TouchPhase::Began);
    EXPECT_EQ(up.event.phase, kp::TouchPhase::Ended);
    EXPECT_EQ(up.frame, down.frame + 1);
    EXPECT_EQ(up.event.position, down.event.position);
    EXPECT_EQ(up.event.fingerId, down.event.fingerId);

    const auto corners = next->gameObject()->GetComponent<kp::RectTransform>()->GetWorldCorners();
    EXPECT_NEAR(down.event.position.x, (corners[0].x + corners[2].x) / 2, 0.5);
    EXPECT_NEAR(down.event.position.y, (corners[0].y + corners[2].y) / 2, 0.5);
    // The tap went through the button: its click closed the panel.
    EXPECT_FALSE(screens->Panel_Complete->activeSelf());

    // Nothing more to touch once the panel is gone.
    Frames(120);
    EXPECT_EQ(touches.size(), 2u);
    kp::Destroy(ui);
}

TEST_F(BotNextLevel, LeavesThePanelAloneWhileTheLevelIsNotWon) {
    ASSERT_NE(kp::Instantiate(kp::Resources::LoadTemplate("UI")), nullptr);
    kp::GameObject::Create("GameManager")->AddComponent<KEZO::GameManager>();
    Frames(2);
    KEZO::UIManager::instance->GameComplete();
    Frames(150);
    EXPECT_TRUE(touches.empty());
}

}  // namespace
}  // namespace kezo::bot_test
