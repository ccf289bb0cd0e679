// The fighters' bodies in their templates come from the humanoid model: the bone hierarchy under
// each template's "Model" (between the "// <humanoid NAME>" and "// </humanoid>" lines) and the
// parts file assets/models/NAME.json. This test checks that the shipped files are what the
// humanoid model builds for each fighter's look; run it with KEZO_WRITE_FIGHTER_ASSETS=1 to
// write them instead (after a change to the skeleton, the parts or a look):
//
//   KEZO_WRITE_FIGHTER_ASSETS=1 build/tests/kezo_unit_tests --gtest_filter='PlayerCombatFighterAssets*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/anim/AnimLibrary.h"
#include "platform/anim/HumanoidModel.h"
#include "platform/anim/Skeleton.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderAssets.h"

namespace {

using namespace kezo::platform;

struct FighterLook {
    const char* name;
    HumanoidLook look;
};

HumanoidLook MaiLook() {
    HumanoidLook look;
    look.height = 0.96f;
    look.bulk = 0.88f;
    look.shoulders = 0.9f;
    look.skin = {0.96f, 0.8f, 0.68f};
    look.hair = {0.08f, 0.06f, 0.05f};
    look.top = {0.2f, 0.45f, 0.85f};
    look.bottoms = {0.12f, 0.12f, 0.14f};
    look.shoes = {0.85f, 0.85f, 0.85f};
    look.accent = {0.95f, 0.35f, 0.6f};
    look.bareArms = true;
    return look;
}

HumanoidLook KenjiLook() {
    HumanoidLook look;
    look.cap = true;
    return look;
}

HumanoidLook TaroLook() {
    HumanoidLook look;
    look.height = 1.08f;
    look.bulk = 1.25f;
    look.shoulders = 1.15f;
    look.headSize = 1.04f;
    look.skin = {0.72f, 0.52f, 0.4f};
    look.hair = {0.05f, 0.05f, 0.05f};
    look.top = {0.95f, 0.62f, 0.12f};
    look.bottoms = {0.08f, 0.08f, 0.1f};
    look.gloves = {0.85f, 0.15f, 0.12f};
    look.shoes = {0.3f, 0.18f, 0.1f};
    look.accent = {0.08f, 0.08f, 0.1f};
    look.bareArms = true;
    return look;
}

HumanoidLook YumiLook() {
    HumanoidLook look;
    look.height = 0.98f;
    look.bulk = 0.92f;
    look.skin = {0.93f, 0.76f, 0.62f};
    look.hair = {0.5f, 0.12f, 0.1f};
    look.top = {0.15f, 0.6f, 0.35f};
    look.bottoms = {0.9f, 0.88f, 0.8f};
    look.gloves = {0.15f, 0.15f, 0.15f};
    look.shoes = {0.15f, 0.6f, 0.35f};
    look.accent = {0.95f, 0.85f, 0.2f};
    look.backPiece = true;
    return look;
}

const std::vector<FighterLook>& Fighters() {
    static const std::vector<FighterLook> fighters = {{"Fighter1", KenjiLook()},
                                                      {"Fighter2", MaiLook()},
                                                      {"Fighter3", TaroLook()},
                                                      {"Fighter4", YumiLook()}};
    return fighters;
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
std::string TemplateBody(const FighterLook& f, const std::string& indent) {
    std::ostringstream out;
    out << indent << R"({"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": ")"
        << f.name << R"(", "rootBone": "Model", "materials": [)";
    const auto materials = BuildHumanoidMaterials(f.look);
    for (size_t i = 0; i < materials.size(); ++i)
        out << (i ? ", " : "") << R"({"color": )" << ColorText(materials[i]->color) << "}";
    out << "]}]},\n";
    const Skeleton& s = Humanoid();
    std::vector<int> roots;
    for (int i = 0; i < s.boneCount(); ++i)
        if (s.bone(i).parent < 0) roots.push_back(i);
    for (size_t k = 0; k < roots.size(); ++k)
        WriteBone(out, s, roots[k], f.look, indent, k + 1 == roots.size());
    return out.str();
}

std::string ModelFile(const FighterLook& f) {
    std::ostringstream out;
    out << "{\n  // The rigid parts of " << f.name
        << "'s humanoid body on the humanoid skeleton's bones; written by\n"
           "  // tests/unit/player/PlayerFighterAssetsTest.cpp from the fighter's look.\n"
           "  \"parts\": [\n";
    const auto parts = BuildHumanoidParts(f.look);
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

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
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

TEST(PlayerCombatFighterAssets, ShippedBodiesAreWhatTheHumanoidModelBuilds) {
    const bool write = std::getenv("KEZO_WRITE_FIGHTER_ASSETS") != nullptr;
    const std::string assets = std::string(KEZO_SOURCE_DIR) + "/assets/";
    for (const FighterLook& f : Fighters()) {
        const std::string modelPath = assets + "models/" + f.name + ".json";
        const std::string templatePath = assets + "templates/Player/" + f.name + ".json";
        const std::string model = ModelFile(f);
        std::string head, block, tail, indent;
        const std::string text = ReadFile(templatePath);
        ASSERT_TRUE(SplitTemplate(text, f.name, head, block, tail, indent))
            << templatePath << " lacks the lines // <humanoid " << f.name << "> and // </humanoid>";
        const std::string body = TemplateBody(f, indent);
        if (write) {
            WriteFile(modelPath, model);
            WriteFile(templatePath, head + body + tail);
            continue;
        }
        EXPECT_EQ(ReadFile(modelPath), model) << modelPath << " is out of date (see the top of this test)";
        EXPECT_EQ(block, body) << templatePath << " has an out-of-date body (see the top of this test)";
    }
}

}  // namespace
