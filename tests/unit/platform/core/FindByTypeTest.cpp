// Finds by component type answer from the world's index; these tests hold them to what a scan of
// every live object in creation order answers, through creation, late additions, destruction,
// deactivation and templates.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

using namespace kezo::platform;

namespace {

class Walker : public Component {
    KEZO_COMPONENT(Walker)
};
KEZO_REGISTER(Walker) {}

class Runner : public Walker {
    KEZO_COMPONENT(Runner)
};
KEZO_REGISTER(Runner) {
    t.Base<Walker>();
}

class Sitter : public Component {
    KEZO_COMPONENT(Sitter)
};
KEZO_REGISTER(Sitter) {}

// What the finds answered before the index: every object in creation order, every component in
// the order the object got it.
template <class T>
std::vector<T*> Scan(bool includeInactive) {
    std::vector<T*> out;
    for (GameObject* g : AllGameObjects(includeInactive))
        for (const auto& c : g->components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void ExpectSameAsScan(const char* when) {
    for (bool inactive : {false, true}) {
        SCOPED_TRACE(std::string(when) + (inactive ? " (inactive too)" : ""));
        std::vector<T*> scan = Scan<T>(inactive);
        EXPECT_EQ(FindObjectsOfType<T>(inactive), scan);
        EXPECT_EQ(FindObjectOfType<T>(inactive), scan.empty() ? nullptr : scan.front());
    }
}

struct FindByType : ::testing::Test {
    kezo::testing::TestEngine engine{"", false};
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
};

}  // namespace

TEST_F(FindByType, AnswersInCreationOrderWithBaseTypesAndLateAdditions) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    Runner* bRunner = b->AddComponent<Runner>();
    Walker* aWalker = a->AddComponent<Walker>();  // added later, to the older object: it comes first
    EXPECT_EQ(FindObjectsOfType<Walker>(), (std::vector<Walker*>{aWalker, bRunner}));
    EXPECT_EQ(FindObjectsOfType<Runner>(), (std::vector<Runner*>{bRunner}));
    Walker* aSecond = a->AddComponent<Runner>();  // after the index has a list for both types
    EXPECT_EQ(FindObjectsOfType<Walker>(), (std::vector<Walker*>{aWalker, aSecond, bRunner}));
    EXPECT_EQ(FindObjectOfType<Runner>(), aSecond);
    EXPECT_EQ(FindObjectOfType<Sitter>(), nullptr);

    GameObject* proto = CurrentWorld().NewObject("Proto", ObjectHome::Template);
    proto->AddComponent<Walker>();
    b->SetActive(false);
    EXPECT_EQ(FindObjectsOfType<Walker>(), (std::vector<Walker*>{aWalker, aSecond}));
    EXPECT_EQ(FindObjectsOfType<Walker>(true), (std::vector<Walker*>{aWalker, aSecond, bRunner}));
    Destroy(a);  // gone from finds at once, though it lives until the frame ends
    EXPECT_EQ(FindObjectsOfType<Walker>(true), (std::vector<Walker*>{bRunner}));
    engine->Step();
    EXPECT_EQ(FindObjectsOfType<Walker>(true), (std::vector<Walker*>{bRunner}));
}

TEST_F(FindByType, StaysTheSameAsAScanThroughRandomChanges) {
    std::mt19937 random(7);
    std::vector<Ref<GameObject>> objects;
    auto pick = [&]() -> GameObject* {
        if (objects.empty()) return nullptr;
        return objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(random)].get();
    };
    for (int step = 0; step < 600; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(random);
        GameObject* g = pick();
        switch (op) {
            case 0:
            case 1: {
                GameObject* made = GameObject::Create("G");
                if (g && op == 1) made->transform()->SetParent(g->transform(), false);
                objects.emplace_back(made);
                break;
            }
            case 2:
                if (g) g->AddComponent<Walker>();
                break;
            case 3:
                if (g) g->AddComponent<Runner>();
                break;
            case 4:
                if (g) g->AddComponent<Sitter>();
                break;
            case 5:
                if (g) g->SetActive(!g->activeSelf());
                break;
            case 6:
                if (g) Destroy(g);
                break;
            case 7:
                if (g && g->components().size() > 1) Destroy(g->components().back().get());
                break;
            case 8:
                if (g) Instantiate(g);
                break;
            case 9:
                engine->Step();
                break;
        }
        // The first finds come after the world has filled a little, so lists start from a walk
        // and are kept up from then on.
        if (step >= 40 && step % 7 == 0) {
            ExpectSameAsScan<Walker>("walkers");
            ExpectSameAsScan<Runner>("runners");
            ExpectSameAsScan<Sitter>("sitters");
            ExpectSameAsScan<Component>("components");
        }
    }
}
