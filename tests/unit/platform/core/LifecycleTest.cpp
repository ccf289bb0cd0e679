/*
 * Runs an engine frame by frame and checks which component hooks fire and in what order, along
 * with delayed calls, messages, copying and the limit on physics steps per frame. Recorder
 * components add "object.hook" strings through the global gCalls to the fixture's vector. A test
 * typically clears that list, does one thing and compares the result. The pointer is set only
 * between SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

// Borrowed from the running fixture, and null between tests. It is global because components are
// created by the engine and have no way to reach the fixture.
std::vector<std::string>* gCalls = nullptr;

void Record(const Component* c, const char* hook) {
    // The engine is a fixture member and outlives TearDown, so any hook run while it is being
    // destroyed finds null here and records nothing.
    if (gCalls) gCalls->push_back(c->name() + "." + hook);
}

class Recorder : public Component {
    KEZO_COMPONENT(Recorder)
  public:
    void Awake() override { Record(this, "Awake"); }
    void OnEnable() override { Record(this, "OnEnable"); }
    void Start() override { Record(this, "Start"); }
    void Update() override { Record(this, "Update"); }
    void FixedUpdate() override { Record(this, "FixedUpdate"); }
    void LateUpdate() override { Record(this, "LateUpdate"); }
    void OnDisable() override { Record(this, "OnDisable"); }
    void OnDestroy() override { Record(this, "OnDestroy"); }
    void Ping() { Record(this, "Ping"); }
    // Puts the argument into the entry, so a call with 7 on object M records "M.PingWith7" and
    // shows that the value arrived.
    void PingWith(int v) {
        if (gCalls) gCalls->push_back(name() + ".PingWith" + std::to_string(v));
    }
    int pings = 0;
};
// Registers the methods by name. SendMessage and Invoke take a string, so a method left out here
// could not be found by them.
KEZO_REGISTER(Recorder) {
    t.Method("Ping", &Recorder::Ping);
    t.Method("PingWith", &Recorder::PingWith);
}

// Registers Ping but not PingWith, which lets a test send a message that only some components on
// an object understand.
class Quiet : public Component {
    KEZO_COMPONENT(Quiet)
  public:
    int hits = 0;
    void Ping() { ++hits; }
};
KEZO_REGISTER(Quiet) {
    t.Method("Ping", &Quiet::Ping);
}

struct CoreFixture : ::testing::Test {
    std::vector<std::string> calls;
    kezo::testing::TestEngine engine{"", false};
    void SetUp() override {
        gCalls = &calls;
        Log::SetEcho(false);
    }
    void TearDown() override {
        gCalls = nullptr;
        Log::SetEcho(true);
    }
};

}  // namespace

TEST_F(CoreFixture, LifecycleOrderOnCreationAndFirstFrames) {
    GameObject* g = GameObject::Create("A");
    // On an active object Awake and OnEnable run inside AddComponent itself, while Start waits for
    // the first frame and comes just before the first Update.
    g->AddComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    calls.clear();
    engine->Step();  // 1/60 s: no physics step yet (0.02 s)
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Start", "A.Update", "A.LateUpdate"}));
    calls.clear();
    // The total is now about 0.0333 s, enough for one step of 0.02 s with 0.0133 s left over. The
    // physics step runs before Update in the same frame.
    engine->Step();  // 2/60 s crosses 0.02 s
    EXPECT_EQ(calls, (std::vector<std::string>{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(CoreFixture, DeactivationAndDestructionHooks) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    // The recorder sits on the child while the parent is switched and destroyed, so each hook seen
    // below was passed down the hierarchy.
    child->AddComponent<Recorder>();
    engine->Step();
    calls.clear();

    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(calls, (std::vector<std::string>{"C.OnDisable"}));
    calls.clear();
    engine->Step();
    EXPECT_TRUE(calls.empty());  // no per-frame calls while inactive

    parent->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"C.OnEnable"}));  // Awake and Start only once
    calls.clear();

    // A Ref turns false once its object is destroyed. The raw child pointer would dangle after the
    // next frame and must not be used to ask.
    Ref<GameObject> childRef(child);
    Destroy(parent);
    EXPECT_TRUE(childRef);  // alive until the frame ends
    engine->Step();
    EXPECT_FALSE(childRef);
    EXPECT_EQ(childRef, nullptr);
    // Only the last two entries are compared, because the object is still alive during this frame
    // and may get its usual per-frame calls first. The size check keeps the index below from going
    // under zero.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "C.OnDisable");
    EXPECT_EQ(calls.back(), "C.OnDestroy");
}

TEST_F(CoreFixture, InactiveObjectWakesOnFirstActivation) {
    GameObject* g = GameObject::Create("I");
    g->SetActive(false);
    // Awake is held back while the object is inactive. It then runs inside SetActive, before
    // OnEnable, with no frame in between.
    g->AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    g->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"I.Awake", "I.OnEnable"}));
}

TEST_F(CoreFixture, DelayedDestroyWaitsItsTime) {
    Ref<GameObject> g(GameObject::Create("D"));
    Destroy(g.get(), 0.5f);
    engine->RunFor(0.45f);
    EXPECT_TRUE(g);
    // The total is now 0.55 s, past the 0.5 s delay. Both checks stay 0.05 s away from it, about
    // three frames, so rounding to whole frames can't change the result.
    engine->RunFor(0.1f);
    EXPECT_FALSE(g);
}

TEST_F(CoreFixture, SendMessageReachesEveryReceiverAndSkipsOthers) {
    GameObject* g = GameObject::Create("M");
    g->AddComponent<Recorder>();
    auto* quiet = g->AddComponent<Quiet>();
    // Two recorders with a Quiet between them show that a message goes to each matching component
    // and doesn't stop at the first, or at one that lacks the method.
    g->AddComponent<Recorder>();
    calls.clear();
    LogCapture log;
    g->SendMessage("Ping");
    g->SendMessage("NoSuchMethod");
    g->SendMessage("PingWith", 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"M.Ping", "M.Ping", "M.PingWith7", "M.PingWith7"}));
    EXPECT_EQ(quiet->hits, 1);
    EXPECT_TRUE(log.Lines().empty());  // a missing receiver is not an error
}

TEST_F(CoreFixture, InvokeRunsOnceAfterDelayAndCancelStopsIt) {
    GameObject* g = GameObject::Create("V");
    auto* r = g->AddComponent<Recorder>();
    engine->Step();
    calls.clear();
    r->Invoke("Ping", 0.1f);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    engine->RunFor(0.08f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "V.Ping"), 0);
    // 0.08 s falls short of the 0.1 s delay and 0.13 s is past it. The longer run afterwards shows
    // that the call does not repeat.
    engine->RunFor(0.05f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "V.Ping"), 1);
    engine->RunFor(0.5f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "V.Ping"), 1);

    r->Invoke("Ping", 0.1f);
    // Without a name it cancels every pending call of this component. The count stays at 1, left
    // from the first half of the test.
    r->CancelInvoke();
    EXPECT_FALSE(r->IsInvoking());
    engine->RunFor(0.5f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "V.Ping"), 1);
}

TEST_F(CoreFixture, InvokeIsFrozenAtTimeScaleZero) {
    GameObject* g = GameObject::Create("Z");
    auto* r = g->AddComponent<Recorder>();
    r->Invoke("Ping", 0.1f);
    Time::SetTimeScale(0);
    // A full second of frames passes, ten times the delay, yet the call must not fire: the delay
    // is counted in scaled time.
    engine->RunFor(1.0f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Z.Ping"), 0);
    Time::SetTimeScale(1);
    engine->RunFor(0.2f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Z.Ping"), 1);
}

TEST_F(CoreFixture, InstantiateCopiesHierarchyAndRemapsInternalRefs) {
    GameObject* root = GameObject::Create("Root");
    GameObject* hand = GameObject::Create("Hand");
    hand->transform()->SetParent(root->transform());
    hand->transform()->SetLocalPosition({1, 2, 3});
    root->SetTag("Enemy");
    root->SetLayer(8);
    root->AddComponent<Quiet>();
    GameObject* copy = Instantiate(root, Vec3(5, 0, 0), IdentityQuat());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Root(Clone)");
    EXPECT_EQ(copy->tag(), "Enemy");
    EXPECT_EQ(copy->layer(), 8);
    ASSERT_EQ(copy->transform()->childCount(), 1);
    Transform* copiedHand = copy->transform()->GetChild(0);
    EXPECT_NE(copiedHand, hand->transform());
    EXPECT_EQ(copiedHand->gameObject()->name(), "Hand");
    // The root is placed at x = 5 without rotation and the hand keeps its local x of 1, so 5 + 1 =
    // 6.
    EXPECT_FLOAT_EQ(copiedHand->position().x, 6.0f);
    EXPECT_NE(copy->GetComponent<Quiet>(), root->GetComponent<Quiet>());
}

// A huge time scale must neither hang the frame (a backlog of steps that never shrinks) nor make
// each frame run thousands of steps: a frame simulates at most maximumDeltaTime of physics.
TEST_F(CoreFixture, FixedStepsPerFrameAreBounded) {
    GameObject* g = GameObject::Create("F");
    g->AddComponent<Recorder>();
    auto steps = [&] { return std::count(calls.begin(), calls.end(), "F.FixedUpdate"); };
    engine->RunFrames(60);
    EXPECT_EQ(steps(), 50) << "one second at scale 1 is 50 steps of 0.02 s";
    // 1/60 s frames, 0.02 s steps; the cap is ceil((1/3) / 0.02) = 17 steps a frame.
    for (float scale : {30.0f, 1e4f, 1e30f}) {
        SCOPED_TRACE(scale);
        engine->clock().timeScale = scale;  // bypasses the setter's clamp: the loop holds by itself
        calls.clear();
        // Even the smallest scale asks for 30 / 60 = 0.5 s per frame, above the 1/3 s cap. Two
        // frames are run so that a backlog carried over from the first would show as extra steps
        // in the second.
        engine->RunFrames(2);
        EXPECT_EQ(steps(), 2 * 17);
    }
    Time::SetTimeScale(1e30f);
    EXPECT_EQ(Time::timeScale(), Time::kMaxTimeScale);
    // NaN compares false with both ends of a range, so an ordinary clamp could let it through. The
    // setter has to turn it into 0.
    Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1);
}
