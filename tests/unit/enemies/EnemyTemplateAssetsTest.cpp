// The enemies' bodies in their templates come from the humanoid model: the bone hierarchy under
// each template's "Model" (between the "// <humanoid NAME>" and "// </humanoid>" lines) and the
// parts file assets/models/Enemies/NAME.json. The first test checks that the shipped files are
// what the humanoid model builds for each enemy's look; run it with KEZO_WRITE_ENEMY_ASSETS=1 to
// write them instead (after a change to the skeleton, the parts or a look):
//
//   KEZO_WRITE_ENEMY_ASSETS=1 build/tests/kezo_unit_tests --gtest_filter='EnemyTemplates.Shipped*'
//
// The other tests load the shipped templates, the names list and the catalogue's enemy types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/LevelData.h"
#include "enemies/EnemyAI.h"
#include "enemies/Master.h"
#include "enemies/TextAsset.h"
#include "platform/anim/AnimLibrary.h"
#include "platform/anim/Animator.h"
#include "platform/anim/HumanoidModel.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderAssets.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"
#include "world/SimpleBlobShadow.h"

namespace {

using namespace kezo::platform;

struct EnemyLook {
    const char* name;
    HumanoidLook look;
};

HumanoidLook Look(float height, float bulk, float shoulders, Color top, Color bottoms, Color accent) {
    HumanoidLook look;
    look.height = height;
    look.bulk = bulk;
    look.shoulders = shoulders;
    look.top = top;
    look.bottoms = bottoms;
    look.accent = accent;
    return look;
}

const std::vector<EnemyLook>& Enemies() {
    static const std::vector<EnemyLook> enemies = [] {
        HumanoidLook thug =
            Look(0.98f, 1.05f, 1.0f, {0.36f, 0.44f, 0.3f}, {0.27f, 0.24f, 0.2f}, {0.55f, 0.42f, 0.2f});
        thug.skin = {0.84f, 0.64f, 0.5f};
        thug.gloves = {0.3f, 0.3f, 0.3f};
        thug.shoes = {0.32f, 0.2f, 0.12f};
        thug.bareArms = true;
        HumanoidLook brawler =
            Look(1.06f, 1.3f, 1.18f, {0.45f, 0.2f, 0.55f}, {0.1f, 0.1f, 0.12f}, {0.95f, 0.5f, 0.1f});
        brawler.skin = {0.7f, 0.5f, 0.38f};
        brawler.hair = {0.05f, 0.05f, 0.05f};
        brawler.gloves = {0.15f, 0.15f, 0.15f};
        HumanoidLook striker =
            Look(1.02f, 0.9f, 0.95f, {0.92f, 0.42f, 0.1f}, {0.15f, 0.25f, 0.55f}, {0.1f, 0.1f, 0.1f});
        striker.skin = {0.95f, 0.78f, 0.64f};
        striker.hair = {0.55f, 0.3f, 0.1f};
        striker.cap = true;
        HumanoidLook boss =
            Look(1.22f, 1.45f, 1.3f, {0.12f, 0.12f, 0.14f}, {0.45f, 0.08f, 0.1f}, {0.95f, 0.75f, 0.15f});
        boss.headSize = 1.05f;
        boss.skin = {0.55f, 0.38f, 0.28f};
        boss.hair = {0.6f, 0.6f, 0.62f};
        boss.gloves = {0.95f, 0.75f, 0.15f};
        boss.backPiece = true;
        HumanoidLook knifer =
            Look(0.94f, 0.85f, 0.92f, {0.4f, 0.46f, 0.42f}, {0.22f, 0.22f, 0.24f}, {0.75f, 0.1f, 0.12f});
        knifer.skin = {0.88f, 0.7f, 0.56f};
        knifer.hair = {0.1f, 0.08f, 0.06f};
        knifer.gloves = {0.08f, 0.08f, 0.08f};
        knifer.shoes = {0.5f, 0.1f, 0.1f};
        knifer.bareArms = true;
        HumanoidLook kingpin =
            Look(1.14f, 1.32f, 1.22f, {0.92f, 0.92f, 0.88f}, {0.9f, 0.9f, 0.86f}, {0.1f, 0.55f, 0.35f});
        kingpin.headSize = 1.02f;
        kingpin.skin = {0.78f, 0.58f, 0.44f};
        kingpin.hair = {0.2f, 0.12f, 0.06f};
        kingpin.gloves = {0.1f, 0.55f, 0.35f};
        kingpin.shoes = {0.55f, 0.3f, 0.12f};
        kingpin.cap = true;
        kingpin.backPiece = true;
        return std::vector<EnemyLook>{{"Thug", thug}, {"Brawler", brawler}, {"Striker", striker},
                                      {"Boss", boss}, {"Knifer", knifer},   {"Kingpin", kingpin}};
    }();
    return enemies;
}

std::string Num(float v) {
    if (v == 0) return "0";  // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

std::string Vec(const Vec3& v) {
    return "[" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + "]";
}

std::string ColorText(const Color& c) {
    return "[" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + "]";
}

bool IsIdentity(const Quat& q) {
    return std::abs(q.w) > 0.999999f;
}

const Skeleton& Humanoid() {
    static AnimLibrary lib(std::string(KEZO_SOURCE_DIR) + "/assets/anim");
    static std::shared_ptr<const Skeleton> skeleton = lib.LoadSkeleton("humanoid");
    return *skeleton;
}

// One bone and its children, as BuildHumanoidModel places them for the look.
void WriteBone(std::ostringstream& out, const Skeleton& s, int index, const HumanoidLook& look,
               const std::string& indent, bool last) {
    const Bone& bone = s.bone(index);
    Vec3 rest = bone.restPosition * look.height;
    if (bone.name.rfind("shoulder.", 0) == 0 || bone.name.rfind("upperArm.", 0) == 0)
        rest.x *= look.shoulders;
    out << indent << R"({"name": ")" << bone.name << R"(", "position": )" << Vec(rest);
    if (!IsIdentity(bone.restRotation)) out << R"(, "rotation": )" << Vec(EulerFromQuat(bone.restRotation));
    std::vector<int> children;
    for (int i = 0; i < s.boneCount(); ++i)
        if (s.bone(i).parent == index) children.push_back(i);
    if (children.empty()) {
        out << "}" << (last ? "" : ",") << "\n";
        return;
    }
    out << R"(, "children": [)"
        << "\n";
    for (size_t k = 0; k < children.size(); ++k)
        WriteBone(out, s, children[k], look, indent + "  ", k + 1 == children.size());
    out << indent << "]}" << (last ? "" : ",") << "\n";
}

// The lines between the template's humanoid markers: the body renderer and the bone tree.
std::string TemplateBody(const EnemyLook& e, const std::string& indent) {
    std::ostringstream out;
    out << indent
        << R"({"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": "Enemies/)"
        << e.name << R"(", "rootBone": "Model", "materials": [)";
    const auto materials = BuildHumanoidMaterials(e.look);
    for (size_t i = 0; i < materials.size(); ++i)
        out << (i ? ", " : "") << R"({"color": )" << ColorText(materials[i]->color) << "}";
    out << "]}]},\n";
    const Skeleton& s = Humanoid();
    std::vector<int> roots;
    for (int i = 0; i < s.boneCount(); ++i)
        if (s.bone(i).parent < 0) roots.push_back(i);
    for (size_t k = 0; k < roots.size(); ++k)
        WriteBone(out, s, roots[k], e.look, indent, k + 1 == roots.size());
    return out.str();
}

std::string ModelFile(const EnemyLook& e) {
    std::ostringstream out;
    out << "{\n  // The rigid parts of the " << e.name
        << "'s humanoid body on the humanoid skeleton's bones; written by\n"
           "  // tests/unit/enemies/EnemyTemplateAssetsTest.cpp from the enemy's look.\n"
           "  \"parts\": [\n";
    const auto parts = BuildHumanoidParts(e.look);
    for (size_t i = 0; i < parts->parts.size(); ++i) {
        const ModelPart& p = parts->parts[i];
        out << R"(    {"name": ")" << p.name << R"(", "bone": ")" << p.bone << R"(", "mesh": ")"
            << p.mesh->name() << R"(", "position": )" << Vec(p.position);
        if (!IsIdentity(p.rotation)) out << R"(, "rotation": )" << Vec(EulerFromQuat(p.rotation));
        out << R"(, "scale": )" << Vec(p.scale) << R"(, "material": )" << p.material << "}"
            << (i + 1 == parts->parts.size() ? "" : ",") << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits a template into the text before the humanoid block (marker line included), the block
// and the rest (marker line included); false when the markers are missing.
bool SplitTemplate(const std::string& text, const std::string& name, std::string& head, std::string& block,
                   std::string& tail, std::string& indent) {
    const std::string open = "// <humanoid " + name + ">";
    const size_t a = text.find(open);
    if (a == std::string::npos) return false;
    const size_t lineStart = text.rfind('\n', a) + 1;
    indent = text.substr(lineStart, a - lineStart);
    const size_t blockStart = text.find('\n', a) + 1;
    const size_t b = text.find("// </humanoid>", blockStart);
    if (b == std::string::npos) return false;
    const size_t closeLine = text.rfind('\n', b) + 1;
    head = text.substr(0, blockStart);
    block = text.substr(blockStart, closeLine - blockStart);
    tail = text.substr(closeLine);
    return true;
}

TEST(EnemyTemplates, ShippedBodiesAreWhatTheHumanoidModelBuilds) {
    const bool write = std::getenv("KEZO_WRITE_ENEMY_ASSETS") != nullptr;
    const std::string assets = std::string(KEZO_SOURCE_DIR) + "/assets/";
    for (const EnemyLook& e : Enemies()) {
        const std::string modelPath = assets + "models/Enemies/" + e.name + ".json";
        const std::string templatePath = assets + "templates/Enemies/" + e.name + ".json";
        const std::string model = ModelFile(e);
        std::string head, block, tail, indent;
        const std::string text = ReadFile(templatePath);
        ASSERT_TRUE(SplitTemplate(text, e.name, head, block, tail, indent))
            << templatePath << " lacks the lines // <humanoid " << e.name << "> and // </humanoid>";
        const std::string body = TemplateBody(e, indent);
        if (write) {
            std::filesystem::create_directories(assets + "models/Enemies");
            std::ofstream(modelPath, std::ios::binary) << model;
            std::ofstream(templatePath, std::ios::binary) << head + body + tail;
            continue;
        }
        EXPECT_EQ(ReadFile(modelPath), model) << modelPath << " is out of date (see the top of this test)";
        EXPECT_EQ(block, body) << templatePath << " has an out-of-date body (see the top of this test)";
    }
}

// Every shipped enemy loads as a complete unit, and the types differ where a player sees it.
TEST(EnemyTemplates, ShippedEnemiesAreCompleteUnitsOfDifferentKinds) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    std::set<float> heights, speeds, radii;
    std::set<std::string> attackLists;
    for (const EnemyLook& e : Enemies()) {
        SCOPED_TRACE(e.name);
        std::string error;
        GameObject* t = Resources::LoadTemplate(std::string("Enemies/") + e.name, &error);
        ASSERT_NE(t, nullptr) << error;
        EXPECT_EQ(t->tag(), "Enemy");
        EXPECT_EQ(t->layer(), 8);
        auto* body = t->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->constraints & kFreezeRotation, kFreezeRotation);
        auto* capsule = t->GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        ASSERT_NE(t->GetComponent<KEZO::HealthSystem>(), nullptr);
        auto* mind = t->GetComponent<KEZO::EnemyAI>();
        ASSERT_NE(mind, nullptr);
        EXPECT_EQ(mind->rb.get(), body);
        EXPECT_EQ(mind->capsule.get(), capsule);
        ASSERT_TRUE(mind->animator);
        EXPECT_EQ(mind->animator->gameObject()->name(), "Model");
        EXPECT_NEAR(mind->animator->transform()->localEulerAngles().y, 90.0f, 1e-3f);
        ASSERT_NE(mind->animator->GetComponent<Animator>(), nullptr);
        EXPECT_TRUE(mind->animator->GetComponent<Animator>()->controller);
        ASSERT_TRUE(mind->pickupPos);
        ASSERT_TRUE(mind->enemyNamesList);
        ASSERT_EQ(mind->AttackList.size(), 3u);
        std::string attacks;
        for (size_t i = 0; i < 3; ++i) {
            const KEZO::DamageObject& a = mind->AttackList[i];
            EXPECT_EQ(a.animTrigger, "Attack" + std::to_string(i + 1));
            EXPECT_GT(a.duration, 0.5f);  // every attack clip is at least 0.5 s long
            EXPECT_GT(a.CollSize, 0.5f);
            // The box reaches a fighter standing at the attack range.
            EXPECT_GE(a.collDistance + a.CollSize / 2 + 0.3f, mind->attackRangeDistance);
            attacks += Num(a.duration) + "/" + Num(a.CollSize) + (a.knockDown ? "k " : " ");
        }
        attackLists.insert(attacks);
        Transform* shadow = t->transform()->Find("BlobShadow");
        ASSERT_NE(shadow, nullptr);
        EXPECT_NE(shadow->gameObject()->GetComponent<KEZO::SimpleBlobShadow>(), nullptr);
        heights.insert(capsule->height);
        radii.insert(capsule->radius);
        speeds.insert(mind->walkSpeed);
    }
    EXPECT_EQ(heights.size(), Enemies().size());
    EXPECT_EQ(radii.size(), Enemies().size());
    EXPECT_EQ(speeds.size(), Enemies().size());
    EXPECT_EQ(attackLists.size(), Enemies().size());
    Log::SetEcho(true);
}

// The catalogue fields the shipped enemies, every tier of every level gets an enemy, and the
// names list has names.
TEST(EnemyTemplates, TheCatalogueFieldsEveryTierOfEveryLevel) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    LogCapture log;
    auto* master = GameObject::Create("Master")->AddComponent<KEZO::Master>();
    engine.engine->RunFrames(1);
    Log::SetEcho(true);
    ASSERT_TRUE(master->myLevelData);
    for (const KEZO::EnemyData& e : master->myLevelData->enermyData)
        EXPECT_TRUE(e.Prefab) << e.name;
    EXPECT_EQ(log.CountContaining("Master: "), 0);
    const int levels = master->myReskin_job.myReskin_Job_Setting.NumberLevel;
    ASSERT_EQ(static_cast<int>(master->enemy_List_4_Level.size()), levels);
    std::set<std::string> bosses;
    for (int i = 0; i < levels; ++i) {
        SCOPED_TRACE(i + 1);
        const auto& pools = master->enemy_List_4_Level[static_cast<size_t>(i)];
        for (const auto* pool : {&pools.LV1_Enemy, &pools.LV2_Enemy, &pools.LV3_Enemy, &pools.Boss_Enemy})
            ASSERT_FALSE(pool->empty());
        for (const auto& b : pools.Boss_Enemy)
            bosses.insert(b->name());
    }
    EXPECT_TRUE(bosses.count("Boss"));
    EXPECT_TRUE(bosses.count("Kingpin"));
    const auto names = KEZO::TextAsset::Load("EnemyNames.txt");
    ASSERT_TRUE(names);
    EXPECT_GE(std::count(names->text.begin(), names->text.end(), '\n'), 10);
}

}  // namespace
