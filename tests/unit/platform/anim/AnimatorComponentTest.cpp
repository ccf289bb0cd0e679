/*
 * Checks an animator on a real unit: named states, triggers, clip events, bone poses, root motion
 * and the behaviour without a controller. The fixture writes asset files to a temporary directory,
 * starts an engine on it, instantiates a unit from a template and keeps pointers to the model
 * child, its animator and a recorder component. Tests drive the animator with Play or SetTrigger,
 * then let the engine run frames or seconds. They read the results from the transforms, the
 * current state name and the list of calls the recorder has collected.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"
#include "unit/platform/anim/AnimFixture.h"

namespace kezo::platform::test {
namespace {

// Stands in for the unit's animation bridge: counts the messages clips and behaviours send.
class AnimMessageRecorder : public Component {
    KEZO_COMPONENT(AnimMessageRecorder)
  public:
    std::vector<std::string> calls;
    void Check4Hit() { calls.push_back("Check4Hit"); }
    void Ready() { calls.push_back("Ready"); }
    void PlaySFX(std::string name) { calls.push_back("PlaySFX(" + name + ")"); }
    void Tick(int n) { calls.push_back("Tick(" + std::to_string(n) + ")"); }
    // Compares whole strings, arguments included, so Count("PlaySFX") does not match a recorded
    // "PlaySFX(Whoosh)".
    int Count(const std::string& c) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), c));
    }
};
// Binds each method to the string name a message is sent by. A new handler needs an entry here as
// well as its definition in the class.
KEZO_REGISTER(AnimMessageRecorder) {
    t.Method("Check4Hit", &AnimMessageRecorder::Check4Hit);
    t.Method("Ready", &AnimMessageRecorder::Ready);
    t.Method("PlaySFX", &AnimMessageRecorder::PlaySFX);
    t.Method("Tick", &AnimMessageRecorder::Tick);
}

// Each test gets a new directory, engine and unit, so machine state and recorded calls do not
// carry over from one test to the next.
class AnimatorComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        dir_.WriteStandardSet();
        // A unit whose model child carries the animator, facing +X inside the unit.
        dir_.WriteTop("templates/Unit.json", R"({"name": "Unit", "children": [
            {"name": "Model", "rotation": [0, 90, 0], "components": [
                {"type": "Animator", "controller": "fighter", "applyRootMotion": true},
                {"type": "AnimMessageRecorder"}],
             "children": [{"name": "hips", "position": [0, 1, 0], "children": [
                 {"name": "arm", "position": [0.3, 0.5, 0]}]}]}]})");
        // Created after the files are written and before the template is loaded, since the engine
        // is pointed at this directory.
        engine_ = std::make_unique<kezo::testing::TestEngine>(dir_.top(), false);
        GameObject* tmpl = Resources::LoadTemplate("Unit");
        ASSERT_TRUE(tmpl);
        unit_ = Instantiate(tmpl);
        model_ = unit_->transform()->Find("Model");
        ASSERT_TRUE(model_);
        animator_ = model_->gameObject()->GetComponent<Animator>();
        recorder_ = model_->gameObject()->GetComponent<AnimMessageRecorder>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers without checking them again.
        ASSERT_TRUE(animator_ && recorder_);
        ASSERT_TRUE(animator_->controller);
    }

    // Declared before engine_ because members are destroyed in reverse order: the engine goes
    // first, while the directory object still exists.
    AnimFixtureDir dir_{"anim"};
    std::unique_ptr<kezo::testing::TestEngine> engine_;
    // These four are plain pointers into the instantiated unit. The fixture does not delete them,
    // and they must not be used once the engine is gone.
    GameObject* unit_ = nullptr;
    Transform* model_ = nullptr;
    Animator* animator_ = nullptr;
    AnimMessageRecorder* recorder_ = nullptr;
};

TEST_F(AnimatorComponentTest, EventsAndTheFinishNotificationReachTheModelObject) {
    (*engine_)->RunFrames(2);
    EXPECT_TRUE((*engine_)->GetSystem<AnimationSystem>());  // installed by the first animator
    EXPECT_EQ(animator_->currentStateName(), "Idle");
    animator_->SetTrigger("Punch");
    (*engine_)->RunFor(0.7f);
    // Exactly one of each: the 0.7 s run covers the whole punch and the return to Idle, so an
    // event fired twice, or once more on leaving the state, would fail here.
    EXPECT_EQ(recorder_->Count("PlaySFX(Whoosh)"), 1);
    EXPECT_EQ(recorder_->Count("Check4Hit"), 1);
    EXPECT_EQ(recorder_->Count("Ready"), 1);
    EXPECT_EQ(animator_->currentStateName(), "Idle");
}

TEST_F(AnimatorComponentTest, BonesFollowTheClip) {
    (*engine_)->RunFrames(2);
    Transform* arm = animator_->BoneTransform("arm");
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm, model_->Find("hips/arm"));
    animator_->Play("Punch");
    (*engine_)->RunFor(0.25f);  // "jab" from 0.2 s: arm raised 90 degrees
    // glm::angle gives the size of the rotation in radians whatever its axis, so this checks how
    // far the arm turned and not in which direction.
    EXPECT_NEAR(glm::degrees(glm::angle(arm->localRotation())), 90.0f, 0.5f);
    EXPECT_NEAR(arm->localPosition().x, 0.3f, 1e-5f);  // positions untouched by rotation-only clips
}

TEST_F(AnimatorComponentTest, RootMotionMovesTheModelAlongItsFacing) {
    (*engine_)->RunFrames(1);
    animator_->Play("Punch");
    (*engine_)->RunFor(0.5f);
    // The punch moves 0.5 forward over its length; the model faces +X in the unit.
    EXPECT_NEAR(model_->localPosition().x, 0.5f, 0.02f);
    // A model moved along its own unrotated +Z would show up here, because the 90 degree turn
    // about Y has to be applied to the motion first.
    EXPECT_NEAR(model_->localPosition().z, 0.0f, 1e-4f);

    animator_->applyRootMotion = false;
    // Starting again from zero turns the check below into a plain "nothing moved" test, without
    // the 0.5 left over from the first punch.
    model_->SetLocalPosition(Vec3(0));
    animator_->Play("Punch");
    (*engine_)->RunFor(0.5f);
    EXPECT_FLOAT_EQ(glm::length(model_->localPosition()), 0.0f);
}

TEST_F(AnimatorComponentTest, CopiesRunTheirOwnMachine) {
    // Copies the live unit and not the template, so the copy's animator must find its own bones
    // and build its own state instead of sharing those of the source.
    GameObject* other = Instantiate(unit_);
    Animator* a2 = other->transform()->Find("Model")->gameObject()->GetComponent<Animator>();
    ASSERT_TRUE(a2);
    (*engine_)->RunFrames(1);
    animator_->SetTrigger("Hit");
    (*engine_)->RunFrames(1);
    EXPECT_EQ(animator_->currentStateName(), "Hit");
    EXPECT_EQ(a2->currentStateName(), "Idle");
    // Had the copy kept the source's bone pointers, both animators would pose the same arm.
    EXPECT_NE(a2->BoneTransform("arm"), animator_->BoneTransform("arm"));
}

// On a screen that draws nothing, an animator told its bones are unread leaves them alone until
// asked, and then shows exactly the pose of one that posed every frame; its events and root
// motion run as ever.
TEST_F(AnimatorComponentTest, UnreadBonesArePosedWhenAsked) {
    // Fatal, because on a screen that draws pictures the rest of the test would have no premise to
    // stand on.
    ASSERT_FALSE(Screen::drawsPictures());
    GameObject* other = Instantiate(unit_);
    Transform* otherModel = other->transform()->Find("Model");
    Animator* unseen = otherModel->gameObject()->GetComponent<Animator>();
    auto* unseenRecorder = otherModel->gameObject()->GetComponent<AnimMessageRecorder>();
    (*engine_)->RunFrames(1);
    unseen->SetPosesUnseen(false);
    Transform* arm = animator_->BoneTransform("arm");
    Transform* unseenArm = unseen->BoneTransform("arm");
    // Taken after the first frame and before Play, so the later comparison shows whether the punch
    // touched the bone at all.
    const Quat before = unseenArm->localRotation();
    // Both start in the same frame and are advanced by the same runs, which is why positions,
    // calls and rotations can be compared exactly and not within a tolerance.
    for (Animator* a : {animator_, unseen})
        a->Play("Punch");
    (*engine_)->RunFor(0.25f);
    EXPECT_NEAR(glm::degrees(glm::angle(arm->localRotation())), 90.0f, 0.5f);
    EXPECT_EQ(unseenArm->localRotation(), before);
    EXPECT_EQ(otherModel->localPosition(), model_->localPosition());
    EXPECT_EQ(unseenRecorder->calls, recorder_->calls);
    unseen->PoseBones();
    EXPECT_EQ(unseenArm->localRotation(), arm->localRotation());

    (*engine_)->RunFor(0.3f);  // back in Idle: the arm down again
    // PoseBones posed the bones once and did not switch posing back on: the unseen arm still holds
    // the raised pose while the other has moved on to Idle.
    EXPECT_NE(unseenArm->localRotation(), arm->localRotation());
    unseen->SetPosesUnseen(true);  // posed at once, and every frame from then on
    EXPECT_EQ(unseenArm->localRotation(), arm->localRotation());
    (*engine_)->RunFor(0.1f);
    EXPECT_EQ(unseenArm->localRotation(), arm->localRotation());
}

TEST_F(AnimatorComponentTest, ABrokenControllerFailsTheTemplateWithItsFile) {
    // The controller name refers to a file this test never writes. Loading must return null and
    // put the path of that file into the error text.
    dir_.WriteTop("templates/Broken.json", R"({"name": "Broken", "components": [
        {"type": "Animator", "controller": "missing"}]})");
    std::string error;
    EXPECT_EQ(Resources::LoadTemplate("Broken", &error), nullptr);
    EXPECT_NE(error.find("controllers/missing.json"), std::string::npos) << error;
    EXPECT_NE(error.find("controller"), std::string::npos) << error;
}

TEST_F(AnimatorComponentTest, NoControllerMeansNoOp) {
    // An animator added in code, without a template, has a null controller. Setting triggers,
    // playing and reading parameters must then do nothing and give default answers, and running
    // frames must not fail either.
    GameObject* g = GameObject::Create("Bare");
    Animator* a = g->AddComponent<Animator>();
    a->SetTrigger("Punch");
    a->Play("Idle");
    EXPECT_FALSE(a->GetBool("isGrounded"));
    EXPECT_EQ(a->currentStateName(), "");
    (*engine_)->RunFrames(2);
}

}  // namespace
}  // namespace kezo::platform::test
