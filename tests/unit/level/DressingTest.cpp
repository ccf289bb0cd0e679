// The dressing of a spawned fighter and the HUD's name and portrait.
#include <gtest/gtest.h>

#include "LevelBootFixture.h"
#include "data/GlobalPlayerData.h"
#include "level/HUDPlayerName.h"
#include "level/HUDPlayerPortrait.h"
#include "level/Player_Change_Mess.h"
#include "level/Player_DollEx_Equip.h"
#include "platform/core/Resources.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace kezo::level_test {
namespace {

using KEZO::GlobalPlayerData;

struct SpawnDressing : LevelBootFixture {
    void SetUp() override {
        LevelBootFixture::SetUp();
        for (const char* cap : {"CapA", "CapB", "CapC"})
            assets.Write(std::string("templates/") + cap + ".json",
                         std::string(R"({"name": ")") + cap + "\"}");
        assets.Write("templates/Wings.json", R"({"name": "Wings"})");
    }
    // The name and portrait are static and would outlive the test, so they are cleared here,
    // before the base fixture is torn down.
    void TearDown() override {
        GlobalPlayerData::PlayerName.clear();
        GlobalPlayerData::PlayerHUDPortrait.reset();
        LevelBootFixture::TearDown();
    }
    // A fighter with the dressing component configured, then activated.
    KEZO::Player_DollEx_Equip* Dress(int cap) {
        kp::GameObject* fighter = kp::GameObject::Create("Fighter");
        // The fighter stays inactive while its fields are set, so that the dressing runs on
        // activation with the final values instead of the defaults.
        fighter->SetActive(false);
        kp::GameObject* head = kp::GameObject::Create("Head");
        head->transform()->SetParent(fighter->transform());
        head->transform()->SetLocalPosition({0, 1.7f, 0});
        // The head is moved and scaled so that a wrongly attached cap shows up. A cap of scale 1
        // that kept its world size under this head would read a local scale of 0.5, not 1.
        head->transform()->SetLocalScale({2, 2, 2});
        auto* body = fighter->AddComponent<kp::SkinnedMeshRenderer>();
        auto* dress = fighter->AddComponent<KEZO::Player_DollEx_Equip>();
        dress->trsCap_Pos = head->transform();
        // The wings hang on the fighter's root, not on the head, so the cap is the head's only
        // child.
        dress->trsBack_Pos = fighter->transform();
        // The order here gives the caps their indices: 0 is CapA, 1 is CapB and 2 is CapC.
        for (const char* cap : {"CapA", "CapB", "CapC"})
            dress->objCaps.emplace_back(kp::Resources::LoadTemplate(cap));
        dress->objBacks.emplace_back(kp::Resources::LoadTemplate("Wings"));
        dress->bodyRender = body;
        dress->bodyMaterial = {std::make_shared<kp::Material>("Red"), std::make_shared<kp::Material>("Blue")};
        dress->Cap_Chosen = cap;
        dress->Back_Chosen = 0;
        dress->Color_Chosen = 1;
        fighter->SetActive(true);
        Frames(1);
        return dress;
    }
};

// A choice of -1 asks for a random cap. The component writes the index it drew back to Cap_Chosen,
// and the test uses that to work out which cap should be on the head.
TEST_F(SpawnDressing, AFixedCapIsAlwaysThatOneAndARandomOneIsKept) {
    Start();
    struct Case {
        int chosen;
        const char* cap;  // nullptr: any of the three
    } cases[] = {{2, "CapC(Clone)"}, {0, "CapA(Clone)"}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        KEZO::Player_DollEx_Equip* dress = Dress(c.chosen);
        // These range checks come first because Cap_Chosen indexes the expected names below.
        ASSERT_GE(dress->Cap_Chosen, 0);
        ASSERT_LT(dress->Cap_Chosen, 3);
        kp::Transform* head = dress->trsCap_Pos.get();
        ASSERT_EQ(head->childCount(), 1);
        kp::Transform* cap = head->GetChild(0);
        const char* expected[] = {"CapA(Clone)", "CapB(Clone)", "CapC(Clone)"};
        EXPECT_EQ(cap->gameObject()->name(), c.cap ? c.cap : expected[dress->Cap_Chosen]);
        EXPECT_EQ(cap->localPosition(), kp::Vec3(0));
        EXPECT_EQ(cap->localScale(), kp::Vec3(1));
        // Color_Chosen is 1, which is the second material in the list.
        EXPECT_EQ(dress->bodyRender->sharedMaterial()->name, "Blue");
        // Destruction is deferred, so a frame has to pass before the next case builds its own
        // fighter.
        kp::Destroy(dress->gameObject());
        Frames(1);
    }
}

TEST_F(SpawnDressing, ARandomBodyModelIsPickedEveryTime) {
    Start();
    auto* fighter = kp::GameObject::Create("Fighter");
    fighter->SetActive(false);
    auto* body = fighter->AddComponent<kp::SkinnedMeshRenderer>();
    auto* mess = fighter->AddComponent<KEZO::Player_Change_Mess>();
    mess->myMesh = body;
    mess->Mesh_Change = {kp::RenderAssets::LoadModel("Box"), kp::RenderAssets::LoadModel("Sphere")};
    // 7 is outside the two meshes on purpose: ending at 0 or 1 proves that the authored index is
    // replaced by a draw.
    mess->index = 7;
    fighter->SetActive(true);
    Frames(1);
    ASSERT_TRUE(mess->index == 0 || mess->index == 1);
    // Either mesh may be drawn, so the check is that the body wears the one the stored index
    // names.
    EXPECT_EQ(body->sharedMesh, mess->Mesh_Change[static_cast<size_t>(mess->index)]);
}

// One case sets both the name and the portrait, the other neither. An empty name keeps the
// authored text, and a null portrait leaves the image without an override sprite.
TEST_F(SpawnDressing, TheHudShowsTheChosenNameAndPortraitOrLeavesTheAuthoredOnes) {
    Start();
    struct Case {
        const char* name;
        bool portrait;
        const char* shownName;
    } cases[] = {{"Mai", true, "Mai"}, {"", false, "PLAYER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownName);
        // Both values must be set before the HUD is activated, since its components take them up
        // from then on.
        GlobalPlayerData::PlayerName = c.name;
        GlobalPlayerData::PlayerHUDPortrait = c.portrait ? kp::Texture::White() : nullptr;
        auto* hud = kp::GameObject::Create("HUD");
        hud->SetActive(false);
        auto* text = hud->AddComponent<kp::Text>();
        // This stands for the text authored in the scene, and the second case expects it back
        // unchanged.
        text->text = "PLAYER";
        hud->AddComponent<KEZO::HUDPlayerName>();
        auto* image = hud->AddComponent<kp::Image>();
        hud->AddComponent<KEZO::HUDPlayerPortrait>()->playerPortrait = image;
        hud->SetActive(true);
        Frames(1);
        EXPECT_EQ(text->text, c.shownName);
        EXPECT_EQ(static_cast<bool>(image->overrideSprite), c.portrait);
        // Without a portrait there is no override sprite to read a texture from.
        if (c.portrait) {
            EXPECT_EQ(image->overrideSprite->texture(), GlobalPlayerData::PlayerHUDPortrait);
        }
        kp::Destroy(hud);
        Frames(1);
    }
}

}  // namespace
}  // namespace kezo::level_test
