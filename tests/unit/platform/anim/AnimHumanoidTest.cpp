// The humanoid content: skeleton, poses, clips and the fighter and enemy controllers in
// assets/anim, checked for what the game relies on and for motion that reads as what it is.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "platform/anim/AnimLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/anim/Clip.h"
#include "platform/anim/HumanoidModel.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/RenderDevice.h"
#include "unit/platform/anim/AnimFixture.h"

namespace kezo::platform::test {
namespace {

// One library serves the helpers and tests here that read the content directly. It is built on
// first use and lives until the program ends.
AnimLibrary& Content() {
    static AnimLibrary lib(std::string(KEZO_SOURCE_DIR) + "/assets/anim");
    return lib;
}

// A failed load is recorded with the loader's own error text, and the null pointer is still
// returned to the caller.
std::shared_ptr<const AnimatorController> Controller(const char* name) {
    std::string error;
    auto c = Content().LoadController(name, &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Model-space bone positions and rotations of a clip at a time.
struct Pose {
    std::vector<Vec3> pos;
    std::vector<Quat> rot;
    // Not owned: PoseOf gives up its shared pointer when it returns, so the skeleton has to be
    // kept alive elsewhere while a Pose looks up bones.
    const Skeleton* skeleton = nullptr;
    // The name must be a bone of the skeleton. A failed lookup is negative, and the cast would
    // turn it into a huge index.
    Vec3 at(const char* bone) const { return pos[static_cast<size_t>(skeleton->FindBone(bone))]; }
    Quat turn(const char* bone) const { return rot[static_cast<size_t>(skeleton->FindBone(bone))]; }
};

// Samples the clip into one local rotation and one offset per bone, then lets the skeleton combine
// them down the bone hierarchy. Positions and rotations therefore come out relative to the model
// and not to the parent bone, so a hand can be compared directly with a height above the ground.
Pose PoseOf(const char* clipName, double time) {
    auto clip = Content().LoadClip(std::string("humanoid/") + clipName);
    auto skeleton = Content().LoadSkeleton("humanoid");
    EXPECT_TRUE(clip && skeleton) << clipName;
    Pose p;
    p.skeleton = skeleton.get();
    const size_t n = static_cast<size_t>(skeleton->boneCount());
    std::vector<Quat> local(n);
    std::vector<Vec3> offsets(n);
    // Sample writes through bare pointers, so both arrays must already have an entry for every
    // bone.
    clip->Sample(time, local.data(), offsets.data());
    p.pos.resize(n);
    p.rot.resize(n);
    skeleton->ComputeModelSpace(local.data(), offsets.data(), p.pos.data(), p.rot.data());
    return p;
}

// Returns the time of the first event that calls the method. If there is none, the test is marked
// as failed and 0 is returned, so the caller can still go on and report its other checks.
double EventTime(const char* clipName, const char* method) {
    auto clip = Content().LoadClip(std::string("humanoid/") + clipName);
    for (const ClipEvent& e : clip->events()) {
        if (e.method == method) return e.time;
    }
    ADD_FAILURE() << clipName << " has no " << method;
    return 0;
}

TEST(AnimHumanoid, EveryAssetLoads) {
    auto problems = Content().ValidateAll();
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    // Both controllers are also loaded by name, because a validation that found no files would
    // have no problems to report either.
    EXPECT_TRUE(Controller("fighter"));
    EXPECT_TRUE(Controller("enemy"));
}

// The type is checked as well as the name, since a parameter the game sets as a bool is of no use
// to it as a trigger.
TEST(AnimHumanoid, ControllersHaveEveryParameterTheGameSets) {
    struct Case {
        const char* controller;
        const char* parameter;
        AnimParamType type;
    };
    using T = AnimParamType;
    // The two controllers differ for the same name: Death and Defend are bools for the fighter,
    // held as long as the condition lasts, but triggers for the enemy, whose lasting condition is
    // the separate bool isDead.
    const Case cases[] = {
        {"fighter", "MovementSpeed", T::Float},
        {"fighter", "isGrounded", T::Bool},
        {"fighter", "Falling", T::Bool},
        {"fighter", "JumpInProgress", T::Bool},
        {"fighter", "JumpKickActive", T::Bool},
        {"fighter", "Defend", T::Bool},
        {"fighter", "Death", T::Bool},
        {"fighter", "JumpUp", T::Trigger},
        {"fighter", "Hit1", T::Trigger},
        {"fighter", "Hit2", T::Trigger},
        {"fighter", "KnockDown_Up", T::Trigger},
        {"fighter", "KnockDown_Down", T::Trigger},
        {"fighter", "KnockDown_End", T::Trigger},
        {"fighter", "StandUp", T::Trigger},
        {"fighter", "Victory", T::Trigger},
        {"fighter", "Pickup", T::Trigger},
        {"fighter", "PK_Pickup_Success", T::Trigger},
        {"fighter", "PK_Pickup_Fail", T::Trigger},
        {"fighter", "Punch1", T::Trigger},
        {"fighter", "Kick2", T::Trigger},
        {"fighter", "JumpKick", T::Trigger},
        {"fighter", "PK_Picking", T::Trigger},
        {"fighter", "PK_Throw", T::Trigger},
        {"enemy", "MovementSpeed", T::Float},
        {"enemy", "isDead", T::Bool},
        {"enemy", "Idle", T::Trigger},
        {"enemy", "Death", T::Trigger},
        {"enemy", "Defend", T::Trigger},
        {"enemy", "Hit1", T::Trigger},
        {"enemy", "Hit2", T::Trigger},
        {"enemy", "KnockDown_Up", T::Trigger},
        {"enemy", "KnockDown_Down", T::Trigger},
        {"enemy", "KnockDown_End", T::Trigger},
        {"enemy", "StandUp", T::Trigger},
        {"enemy", "GroundHit", T::Trigger},
        {"enemy", "PickedUp", T::Trigger},
        {"enemy", "Attack1", T::Trigger},
    };
    for (const Case& c : cases) {
        auto controller = Controller(c.controller);
        const int p = controller->FindParameter(c.parameter);
        // A negative index means the parameter is missing. The assertion ends the test there,
        // before the index is used to read the type.
        ASSERT_GE(p, 0) << c.controller << " lacks " << c.parameter;
        EXPECT_EQ(controller->parameter(p).type, c.type) << c.controller << " " << c.parameter;
    }
}

// Each action must call its method exactly once. With no event the punch, lift or throw would
// never take effect, and with two the same swing would be tested twice.
TEST(AnimHumanoid, ActionClipsCallTheGameAtTheRightMoment) {
    struct Case {
        const char* controller;
        const char* state;
        const char* method;
    };
    const Case cases[] = {
        {"fighter", "Punch1", "Check4Hit"},     {"fighter", "Punch2", "Check4Hit"},
        {"fighter", "Punch3", "Check4Hit"},     {"fighter", "Kick1", "Check4Hit"},
        {"fighter", "Kick2", "Check4Hit"},      {"fighter", "GroundPunch", "Check4Hit"},
        {"fighter", "GroundKick", "Check4Hit"}, {"fighter", "WeaponAttack", "Check4Hit"},
        {"fighter", "PK_Lift", "Check4PickUp"}, {"fighter", "PK_Throw", "Check4Throw"},
        {"enemy", "Attack1", "Check4Hit"},      {"enemy", "Attack2", "Check4Hit"},
        {"enemy", "Attack3", "Check4Hit"},
    };
    for (const Case& c : cases) {
        auto controller = Controller(c.controller);
        const int s = controller->FindState(c.state);
        ASSERT_GE(s, 0) << c.state;
        // The events are taken from the clip the state really plays, so giving a state the wrong
        // clip fails here even if the intended clip is correct.
        const auto& events = controller->state(s).clip->events();
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [&](const ClipEvent& e) { return e.method == c.method; }),
                  1)
            << c.controller << " " << c.state << " " << c.method;
    }
    // The enemy's defence has no scheduled end: its state reports it.
    auto enemy = Controller("enemy");
    const auto& behaviours = enemy->state(enemy->FindState("Defend")).behaviours;
    ASSERT_EQ(behaviours.size(), 1u);
    EXPECT_EQ(behaviours[0].type, "StateMachineFunctions");
    // The second argument is the value used when the member is absent, so leaving it out of the
    // controller file fails just like setting it to false.
    EXPECT_TRUE(behaviours[0].GetBool("NotifyAnimatorOnFinish", false));
}

// Model space has y up, +z ahead and +x to the model's right. Contact poses are sampled at the
// time of the clip's own event, so retiming a clip moves the check along with it and a pose that
// peaks too early or too late fails.
TEST(AnimHumanoid, MotionReadsAsWhatItIs) {
    // Standing: feet on the ground, head at the top.
    Pose idle = PoseOf("idle", 0.0);
    // The lower of the two feet is measured, so a stance with one heel raised still passes. The
    // foot bone must lie between 0.01 and 0.11 above the ground.
    EXPECT_NEAR(std::min(idle.at("foot.L").y, idle.at("foot.R").y), 0.06f, 0.05f);
    EXPECT_GT(idle.at("head").y, 1.45f);
    // A jab: the lead (left) hand straight out ahead at shoulder height at contact.
    Pose jab = PoseOf("jab", EventTime("jab", "Check4Hit"));
    // Being far enough ahead is not sufficient: the hand must also be between 1.20 and 1.50 high,
    // which rules out a punch at the belly or over the head.
    EXPECT_GT(jab.at("hand.L").z, 0.5f);
    EXPECT_NEAR(jab.at("hand.L").y, 1.35f, 0.15f);
    // A cross: the right hand out ahead.
    EXPECT_GT(PoseOf("cross", EventTime("cross", "Check4Hit")).at("hand.R").z, 0.5f);
    // An uppercut ends with the right fist high in front.
    Pose upper = PoseOf("uppercut", EventTime("uppercut", "Check4Hit"));
    EXPECT_GT(upper.at("hand.R").y, 1.5f);
    EXPECT_GT(upper.at("hand.R").z, 0.15f);
    // A front kick: the right foot ahead at about hip height.
    Pose front = PoseOf("front_kick", EventTime("front_kick", "Check4Hit"));
    EXPECT_GT(front.at("foot.R").z, 0.65f);
    EXPECT_GT(front.at("foot.R").y, 0.7f);
    // A roundhouse: chambered out to the side, then the foot sweeps round to the front, high.
    Pose chamber = PoseOf("roundhouse", 0.14);
    // The chamber above has no event to mark it and is sampled at a fixed 0.14 seconds, so that
    // number has to follow if the clip is retimed. The kick itself follows its event.
    Pose kick = PoseOf("roundhouse", EventTime("roundhouse", "Check4Hit"));
    EXPECT_GT(chamber.at("lowerLeg.R").x, 0.3f);  // knee out to the right side
    EXPECT_GT(kick.at("foot.R").z, 0.6f);
    EXPECT_GT(kick.at("foot.R").y, 0.75f);
    // A fall onto the back: lying low, head behind the hips, chest facing up.
    Pose lying = PoseOf("knockdown_end", 0.45);
    EXPECT_LT(lying.at("head").y, 0.35f);
    EXPECT_LT(lying.at("pelvis").y, 0.3f);
    // Low alone could also be a crouch. The head has to be at least 0.4 behind the pelvis as well,
    // so the body is stretched out backwards.
    EXPECT_LT(lying.at("head").z, lying.at("pelvis").z - 0.4f);
    // Turns the chest's own forward direction into model space. A height above 0.8 on a vector of
    // length 1 means the chest points within about 37 degrees of straight up, which a fall onto
    // the face or the side does not reach.
    EXPECT_GT((lying.turn("chest") * Vec3(0, 0, 1)).y, 0.8f);
    // Lift and throw: hands low at the grab, overhead while carrying, ahead at the release.
    EXPECT_LT(PoseOf("lift", EventTime("lift", "Check4PickUp")).at("hand.R").y, 0.75f);
    // The three limits follow the hands through the whole move: below 0.75 at the grab, above 1.9
    // while carrying, which is well over the head, and at least 0.35 ahead when letting go.
    EXPECT_GT(PoseOf("carry_idle", 0.0).at("hand.R").y, 1.9f);
    EXPECT_GT(PoseOf("throw", EventTime("throw", "Check4Throw")).at("hand.R").z, 0.35f);
}

// Drives a controller like the game does and reports the states it passes through.
class Driver : public AnimationReceiver {
  public:
    // One update of zero length is run first, so the machine has been through an update before a
    // test sets its first parameter.
    explicit Driver(const char* controller) : machine_(Controller(controller)) { machine_.Update(0); }
    void Step(float seconds) {
        // Advances in frames of 1/60 second. The small margin absorbs rounding in the running sum:
        // six frames make 0.1 seconds, and a sum that came out a hair below it would otherwise
        // start a seventh.
        for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60) {
            machine_.Update(1.0f / 60);
            // Messages are handed over after every frame and not once at the end, as a game loop
            // would do it.
            machine_.Deliver(*this);
        }
    }
    void OnAnimationMessage(std::string_view method, const AnimValue&) override {
        // The view is copied into a string of its own because the text behind it need not outlast
        // the call.
        calls.emplace_back(method);
    }
    AnimatorStateMachine& m() { return machine_; }
    // Never cleared, so a count taken late in a test covers everything since the driver was made.
    std::vector<std::string> calls;

  private:
    AnimatorStateMachine machine_;
};

// Walks one machine through a knock-down, a jump, a lift with throw, and death. Each part starts
// where the last one ended, so the return to Idle is both a result and the starting condition of
// the next part.
TEST(AnimHumanoid, FighterSequencesEndBackOnTheirFeet) {
    Driver d("fighter");
    auto& m = d.m();
    m.SetTrigger("KnockDown_Up");
    d.Step(0.3f);
    EXPECT_EQ(m.currentStateName(), "KnockDown_Up");
    m.SetTrigger("KnockDown_Down");
    d.Step(0.3f);
    m.SetTrigger("KnockDown_End");
    d.Step(1.0f);
    // A full second after its trigger the fighter is still lying there: this state does not run
    // out by itself but waits for StandUp.
    EXPECT_EQ(m.currentStateName(), "KnockDown_End");
    m.SetTrigger("StandUp");
    d.Step(1.2f);
    EXPECT_EQ(m.currentStateName(), "Idle");

    // The flags change in the order of a real jump: first the jump is announced, and contact with
    // the ground is lost a little later. JumpInProgress is already true when isGrounded turns
    // false, and the state must still be JumpUp 0.2 seconds after that; it is Falling that brings
    // on Fall.
    m.SetBool("JumpInProgress", true);
    m.SetTrigger("JumpUp");
    d.Step(0.1f);
    m.SetBool("isGrounded", false);
    d.Step(0.2f);
    EXPECT_EQ(m.currentStateName(), "JumpUp");
    m.SetBool("Falling", true);
    d.Step(0.2f);
    EXPECT_EQ(m.currentStateName(), "Fall");
    // Landing resets all three flags before the next frame, so the machine never sees a
    // half-landed mixture. Land is a short state of its own: it is current after 0.1 seconds and
    // has given way to Idle 0.4 seconds later.
    m.SetBool("Falling", false);
    m.SetBool("isGrounded", true);
    m.SetBool("JumpInProgress", false);
    d.Step(0.1f);
    EXPECT_EQ(m.currentStateName(), "Land");
    d.Step(0.4f);
    EXPECT_EQ(m.currentStateName(), "Idle");

    // Lift, carry, throw: the clips call the lift and throw tests.
    m.SetTrigger("PK_Picking");
    d.Step(0.5f);
    EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "Check4PickUp"), 1);
    // The lift waits for the game's answer to Check4PickUp. Success leads on to carrying, and only
    // from there is the throw tried.
    m.SetTrigger("PK_Pickup_Success");
    d.Step(0.3f);
    EXPECT_EQ(m.currentStateName(), "PK_Carry");
    m.SetTrigger("PK_Throw");
    d.Step(0.8f);
    EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "Check4Throw"), 1);
    EXPECT_EQ(m.currentStateName(), "Idle");

    // Both are set before the same update, so this also checks which one wins when a hit and death
    // arrive together.
    m.SetBool("Death", true);
    m.SetTrigger("Hit1");  // hits after death change nothing
    d.Step(1.5f);
    EXPECT_EQ(m.currentStateName(), "Death");
}

TEST(AnimHumanoid, EnemyDefenceReportsReadyAndTheDeadStayDown) {
    Driver d("enemy");
    auto& m = d.m();
    m.SetTrigger("Defend");
    // Nothing is set to end the block. Within 0.8 seconds the state has to finish by itself, send
    // Ready once and return to Idle; an enemy that waits for Ready would stay stuck without it.
    d.Step(0.8f);
    EXPECT_EQ(std::count(d.calls.begin(), d.calls.end(), "Ready"), 1);
    EXPECT_EQ(m.currentStateName(), "Idle");

    m.SetTrigger("KnockDown_Up");
    d.Step(0.2f);
    m.SetTrigger("KnockDown_Down");
    d.Step(0.2f);
    m.SetTrigger("KnockDown_End");
    d.Step(0.6f);
    // Death comes while the enemy is already on the ground. GroundHit may still play, but from
    // then on isDead has to block the way up: the StandUp below is set and a whole second passes
    // without a change of state.
    m.SetBool("isDead", true);
    m.SetTrigger("GroundHit");
    d.Step(0.5f);
    m.SetTrigger("StandUp");  // a thrown enemy that died on landing still gets its stand-up
    d.Step(1.0f);
    EXPECT_EQ(m.currentStateName(), "GroundHit");
}

// Renders poses of a fighter offscreen into one sheet. Writes it where KEZO_ANIM_SHEET says (for
// a person to judge the motion) and checks the silhouettes: standing is tall, lying is flat.
TEST(AnimHumanoid, ContactSheetSilhouettes) {
    Log::SetEcho(false);
    RenderDeviceDef def;
    def.mode = RenderMode::Offscreen;
    def.width = 200;
    def.height = 240;
    def.fit = ViewFit::Expand;
    // Written with floats because 200 / 240 in integers would be 0. The ratio is that of the
    // target, so it must change together with the width and height above.
    def.designAspect = 200.0f / 240.0f;
    auto device = RenderDevice::Create(def);
    if (!device) GTEST_SKIP() << "no offscreen OpenGL 3.3 context on this machine";

    HumanoidLook look;
    auto parts = BuildHumanoidParts(look);
    auto materials = BuildHumanoidMaterials(look);
    auto skeleton = Content().LoadSkeleton("humanoid");
    ASSERT_TRUE(skeleton);

    struct Cell {
        const char* clip;
        double time;
    };
    // The order matters: the checks at the end pick cells by index, 0 for standing and 27 for
    // lying, so new entries belong at the end of the list.
    const std::vector<Cell> cells = {
        {"idle", 0},
        {"walk", 0},
        {"walk", 0.2},
        {"walk", 0.4},
        {"jab", 0.09},
        {"cross", 0.12},
        {"uppercut", 0.12},
        {"uppercut", 0.23},
        {"front_kick", 0.1},
        {"front_kick", 0.2},
        {"roundhouse", 0.14},
        {"roundhouse", 0.28},
        {"jump_up", 0.2},
        {"fall", 0.35},
        {"jump_kick", 0.35},
        {"ground_punch", 0.29},
        {"ground_kick", 0.15},
        {"ground_kick", 0.26},
        {"weapon_swing", 0.2},
        {"weapon_swing", 0.31},
        {"hook", 0.26},
        {"hit_head", 0.1},
        {"hit_body", 0.1},
        {"block", 0.12},
        {"knockdown_up", 0.3},
        {"knockdown_down", 0.3},
        {"knockdown_end", 0.2},
        {"knockdown_end", 0.45},
        {"stand_up", 0.3},
        {"stand_up", 0.6},
        {"ground_hit", 0.06},
        {"death", 1.0},
        {"victory", 0.3},
        {"pickup", 0.2},
        {"lift", 0.3},
        {"carry_idle", 0},
        {"carry_walk", 0},
        {"throw", 0.18},
        {"throw", 0.29},
        {"held", 0.4},
    };
    const int columns = 8;
    // Rounds up so that a partly filled last row still gets space: 40 cells give 47 / 8 = 5 rows,
    // and 41 would give 6.
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    const int cw = 200, ch = 240;
    std::vector<uint8_t> sheet(static_cast<size_t>(cw * columns * ch * rows * 4), 0);
    std::vector<int> cellWidths, cellHeights;

    for (size_t c = 0; c < cells.size(); ++c) {
        Pose pose = PoseOf(cells[c].clip, cells[c].time);
        ViewSetup setup;
        setup.clear = ClearMode::SolidColor;
        // The pixel scan below recognises the background by this colour as bytes: 0.8, 0.85 and
        // 0.9 become 204, 217 and 230. Change one and the other has to follow.
        setup.background = Color(0.8f, 0.85f, 0.9f, 1);
        CameraParams cam;
        // Three-quarter view from the model's front right, as a judge would look at it.
        cam.position = Vec3(2.9f, 1.5f, 2.2f);
        // The direction is the target minus the camera position, aimed at a point 0.8 above the
        // ground, about the middle of a standing figure.
        cam.rotation = LookRotation(Vec3(0, 0.8f, 0.1f) - cam.position);
        cam.fieldOfView = 50;
        // Drawn twice: with a floor for the sheet, then alone to measure the figure.
        std::vector<uint8_t> rgba, figure;
        int w = 0, h = 0;
        // The floor would count as part of the figure and widen every outline, so the measured
        // picture is drawn without it. Both passes use the same camera and pose.
        for (bool withFloor : {true, false}) {
            device->BeginFrame();
            setup.camera = device->MakeView(cam);
            device->BeginView(setup);
            Material floor("Floor", Color(0.45f, 0.5f, 0.45f, 1));
            if (withFloor) {
                device->Draw(*Mesh::Primitive(PrimitiveType::Box), floor,
                             glm::translate(Mat4(1), Vec3(0, -0.01f, 0)) *
                                 glm::scale(Mat4(1), Vec3(1.6f, 0.02f, 1.6f)));
            }
            for (size_t i = 0; i < parts->parts.size(); ++i) {
                const ModelPart& part = parts->parts[i];
                const int b = skeleton->FindBone(part.bone);
                ASSERT_GE(b, 0) << part.bone;
                // Read from right to left: the part's own matrix places the mesh relative to its
                // bone, then the bone's rotation and position carry it into model space. Swapping
                // the factors would swing the parts around the model's origin.
                Mat4 bone = glm::translate(Mat4(1), pose.pos[static_cast<size_t>(b)]) *
                            glm::mat4_cast(pose.rot[static_cast<size_t>(b)]);
                device->Draw(*part.mesh, *materials[static_cast<size_t>(part.material)],
                             bone * parts->partMatrices[i]);
            }
            device->EndView();
            device->EndFrame();
            ASSERT_TRUE(device->ReadPixels(withFloor ? rgba : figure, w, h));
        }
        // The box starts inside out, with the minimum past the picture and the maximum at -1, so
        // the first figure pixel found sets all four sides.
        int minX = w, maxX = -1, minY = h, maxY = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &figure[static_cast<size_t>((y * w + x) * 4)];
                // A pixel is background only if all three channels are within 7 of the clear
                // colour, which allows for small rounding differences. One channel further off
                // makes it part of the figure: 204, 217, 200 counts, as its blue is 30 away.
                if (std::abs(p[0] - 204) < 8 && std::abs(p[1] - 217) < 8 && std::abs(p[2] - 230) < 8)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                maxY = std::max(maxY, y);
            }
        }
        cellWidths.push_back(maxX - minX);
        cellHeights.push_back(maxY - minY);
        const int col = static_cast<int>(c) % columns, row = static_cast<int>(c) / columns;
        // Rows are copied one by one because a row of the sheet is eight cells wide. Cell 27 has
        // column 3 and row 3, so its top left corner lands at pixel 600, 720. The smaller of
        // picture and cell size is used, so a picture of another size cannot spill into its
        // neighbours.
        for (int y = 0; y < std::min(h, ch); ++y) {
            std::copy_n(&rgba[static_cast<size_t>(y * w * 4)], std::min(w, cw) * 4,
                        &sheet[static_cast<size_t>(((row * ch + y) * cw * columns + col * cw) * 4)]);
        }
    }
    // Idle stands tall; lying on the back after a knock-down is flat.
    EXPECT_GT(cellHeights[0], cellWidths[0] * 3 / 2) << cellWidths[0];
    // The index of knockdown_end at 0.45 in the cell list, the same moment the motion test
    // measures as lying. It must be adjusted if entries are inserted before it.
    const size_t lying = 27;
    EXPECT_LT(cellHeights[lying], cellWidths[lying]) << cellHeights[lying] << " x " << cellWidths[lying];
    // Without the variable the sheet is still drawn and measured but not saved, so an ordinary run
    // leaves no file behind.
    const char* out = std::getenv("KEZO_ANIM_SHEET");
    if (out) {
        ASSERT_TRUE(stbi_write_png(out, cw * columns, ch * rows, 4, sheet.data(), cw * columns * 4)) << out;
        for (size_t c = 0; c < cells.size(); ++c) {
            // Prints the index beside clip and time so that a picture can be found on the sheet:
            // index / 8 is its row and the remainder its column.
            std::printf("%2zu %s @ %.2f\n", c, cells[c].clip, cells[c].time);
        }
    }
}

}  // namespace
}  // namespace kezo::platform::test

namespace kezo::platform::test {
namespace {

// Runs the whole chain in an engine: built model, animator component, controller and bone
// transforms. The tests above use the clips and the state machine on their own and would not
// notice if the result never reached the model's transforms.
TEST(AnimHumanoid, BuiltModelIsAnimatedThroughItsBones) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    auto skeleton = EngineAnimLibrary().LoadSkeleton("humanoid");
    ASSERT_TRUE(skeleton);
    HumanoidLook tall;
    tall.height = 1.1f;
    tall.cap = true;
    GameObject* model = BuildHumanoidModel(*skeleton, tall, "Model", nullptr);
    ASSERT_TRUE(model->GetComponent<SkinnedMeshRenderer>());
    Animator* animator = model->AddComponent<Animator>();
    std::string error;
    animator->controller = EngineAnimLibrary().LoadController("fighter", &error);
    ASSERT_TRUE(animator->controller) << error;
    // Bones are looked up only after frames have run with the controller in place, so the animator
    // has had its chance to start and bind them.
    engine->RunFrames(2);
    for (const Bone& b : skeleton->bones())
        EXPECT_TRUE(animator->BoneTransform(b.name)) << b.name;
    Transform* pelvis = animator->BoneTransform("pelvis");
    // 0.95 * 1.1 is 1.045, so heights from 0.965 to 1.125 pass. An unscaled pelvis at 0.95 falls
    // just outside, which makes this a check of the scaling and not only of the stance.
    EXPECT_NEAR(pelvis->localPosition().y, 0.95f * 1.1f, 0.08f);  // standing, scaled by the look
    animator->SetTrigger("KnockDown_Up");
    engine->RunFor(0.3f);
    animator->SetTrigger("KnockDown_Down");
    engine->RunFor(0.3f);
    animator->SetTrigger("KnockDown_End");
    engine->RunFor(0.6f);
    // Lying: the pelvis dropped by the clip's offset, scaled with the taller legs.
    EXPECT_LT(pelvis->localPosition().y, 0.25f);
}

}  // namespace
}  // namespace kezo::platform::test
