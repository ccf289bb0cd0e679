// Writes the humanoid bodies of the shipped fighters and enemies, or checks that the shipped
// files are what the humanoid model builds for each one's look. A body lives in two files: the
// bone tree and body renderer between a template's "// <humanoid NAME>" and "// </humanoid>"
// lines, and the rigid parts file under assets/models. Run it after a change to the skeleton, the
// parts or a look:
//
//   build/kezo-body-assets --write        # rewrite the shipped files
//   build/kezo-body-assets                # exit 1, naming each file that is out of date
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/anim/AnimLibrary.h"
#include "platform/anim/HumanoidModel.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderAssets.h"

namespace {

using kp::Color;
using kp::HumanoidLook;

std::string gAssets;  // the assets folder the bodies are read from and written to

struct BodyLook {
    const char* name;
    HumanoidLook look;
};

// ---- Looks ---------------------------------------------------------------------------------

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

const std::vector<BodyLook>& Fighters() {
    static const std::vector<BodyLook> fighters = {{"Fighter1", KenjiLook()},
                                                   {"Fighter2", MaiLook()},
                                                   {"Fighter3", TaroLook()},
                                                   {"Fighter4", YumiLook()}};
    return fighters;
}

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

const std::vector<BodyLook>& Enemies() {
    static const std::vector<BodyLook> enemies = [] {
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
        return std::vector<BodyLook>{{"Thug", thug}, {"Brawler", brawler}, {"Striker", striker},
                                     {"Boss", boss}, {"Knifer", knifer},   {"Kingpin", kingpin}};
    }();
    return enemies;
}

// ---- Files ---------------------------------------------------------------------------------

// A number as the body files write it: six significant digits and never "-0".
std::string AssetNum(float v) {
    if (v == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

// A vector as a JSON array of three numbers.
std::string AssetVec(const kp::Vec3& v) {
    return "[" + AssetNum(v.x) + ", " + AssetNum(v.y) + ", " + AssetNum(v.z) + "]";
}

// A colour as a JSON array of four numbers (r, g, b, a).
std::string AssetColor(const kp::Color& c) {
    return "[" + AssetNum(c.r) + ", " + AssetNum(c.g) + ", " + AssetNum(c.b) + ", " + AssetNum(c.a) + "]";
}

// The whole file as bytes; empty when it cannot be read.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace body_detail {

bool IsIdentity(const kp::Quat& q) {
    return std::abs(q.w) > 0.999999f;
}

const kp::Skeleton& Humanoid() {
    static kp::AnimLibrary lib(gAssets + "/anim");
    static std::shared_ptr<const kp::Skeleton> skeleton = lib.LoadSkeleton("humanoid");
    return *skeleton;
}

// One bone and its children, as BuildHumanoidModel places them for the look.
void WriteBone(std::ostringstream& out, const kp::Skeleton& s, int index, const kp::HumanoidLook& look,
               const std::string& indent, bool last) {
    const kp::Bone& bone = s.bone(index);
    kp::Vec3 rest = bone.restPosition * look.height;
    if (bone.name.rfind("shoulder.", 0) == 0 || bone.name.rfind("upperArm.", 0) == 0)
        rest.x *= look.shoulders;
    out << indent << R"({"name": ")" << bone.name << R"(", "position": )" << AssetVec(rest);
    if (!IsIdentity(bone.restRotation))
        out << R"(, "rotation": )" << AssetVec(kp::EulerFromQuat(bone.restRotation));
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

}  // namespace body_detail

// The lines between the template's humanoid markers: the body renderer and the bone tree, each
// line starting with `indent`.
std::string HumanoidTemplateBody(const kp::HumanoidLook& look, const std::string& meshName,
                                 const std::string& indent) {
    std::ostringstream out;
    out << indent << R"({"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": ")"
        << meshName << R"(", "rootBone": "Model", "materials": [)";
    const auto materials = kp::BuildHumanoidMaterials(look);
    for (size_t i = 0; i < materials.size(); ++i)
        out << (i ? ", " : "") << R"({"color": )" << AssetColor(materials[i]->color) << "}";
    out << "]}]},\n";
    const kp::Skeleton& s = body_detail::Humanoid();
    std::vector<int> roots;
    for (int i = 0; i < s.boneCount(); ++i)
        if (s.bone(i).parent < 0) roots.push_back(i);
    for (size_t k = 0; k < roots.size(); ++k)
        body_detail::WriteBone(out, s, roots[k], look, indent, k + 1 == roots.size());
    return out.str();
}

// The parts file: the rigid parts of the body on the skeleton's bones, under a comment naming
// whose body it is and what writes it.
std::string HumanoidModelFile(const kp::HumanoidLook& look, const std::string& subject,
                              const std::string& writer) {
    std::ostringstream out;
    out << "{\n  // The rigid parts of " << subject
        << "'s humanoid body on the humanoid skeleton's bones; written by\n";
    out << "  // " << writer << ".\n";
    out << "  \"parts\": [\n";
    const auto parts = kp::BuildHumanoidParts(look);
    for (size_t i = 0; i < parts->parts.size(); ++i) {
        const kp::ModelPart& p = parts->parts[i];
        out << R"(    {"name": ")" << p.name << R"(", "bone": ")" << p.bone << R"(", "mesh": ")"
            << p.mesh->name() << R"(", "position": )" << AssetVec(p.position);
        if (!body_detail::IsIdentity(p.rotation))
            out << R"(, "rotation": )" << AssetVec(kp::EulerFromQuat(p.rotation));
        out << R"(, "scale": )" << AssetVec(p.scale) << R"(, "material": )" << p.material << "}"
            << (i + 1 == parts->parts.size() ? "" : ",") << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

// Splits a template into the text before the humanoid block (marker line included), the block
// and the rest (marker line included), and the marker's indent; false when the markers are missing.
bool SplitHumanoidTemplate(const std::string& text, const std::string& name, std::string& head,
                           std::string& block, std::string& tail, std::string& indent) {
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

// One shipped body: the look that builds it and the files that carry it.
struct BodyFiles {
    std::string name;          // the name in the template's humanoid marker
    std::string meshName;      // the renderer's shared mesh, e.g. "Enemies/Thug"
    std::string modelSubject;  // whose parts the parts file says it holds, e.g. "the Thug"
    std::string modelPath;     // the parts file
    std::string templatePath;  // the template with the humanoid markers
};

// Writes the body's two files, or compares them; false with a line on stderr for each file that
// is missing its markers or out of date.
bool Process(const BodyFiles& body, const HumanoidLook& look, bool write) {
    const std::string model =
        HumanoidModelFile(look, body.modelSubject, "tools/body_assets.cpp from " + body.name + "'s look");
    std::string head, block, tail, indent;
    const std::string text = ReadTextFile(body.templatePath);
    if (!SplitHumanoidTemplate(text, body.name, head, block, tail, indent)) {
        std::fprintf(stderr, "%s: lacks the lines // <humanoid %s> and // </humanoid>\n",
                     body.templatePath.c_str(), body.name.c_str());
        return false;
    }
    const std::string templateBody = HumanoidTemplateBody(look, body.meshName, indent);
    if (write) {
        std::filesystem::create_directories(std::filesystem::path(body.modelPath).parent_path());
        std::ofstream(body.modelPath, std::ios::binary) << model;
        std::ofstream(body.templatePath, std::ios::binary) << head + templateBody + tail;
        return true;
    }
    bool ok = true;
    if (ReadTextFile(body.modelPath) != model) {
        std::fprintf(stderr, "%s: out of date\n", body.modelPath.c_str());
        ok = false;
    }
    if (block != templateBody) {
        std::fprintf(stderr, "%s: the humanoid body is out of date\n", body.templatePath.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool write = false;
    gAssets = KEZO_SOURCE_DIR "/assets";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0) {
            write = true;
        } else if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            gAssets = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kezo-body-assets [--write] [--assets DIR]\n");
            return 2;
        }
    }
    bool ok = true;
    for (const BodyLook& f : Fighters())
        ok = Process({f.name, f.name, f.name, gAssets + "/models/" + f.name + ".json",
                      gAssets + "/templates/Player/" + f.name + ".json"},
                     f.look, write) &&
             ok;
    for (const BodyLook& e : Enemies())
        ok = Process({e.name, std::string("Enemies/") + e.name, std::string("the ") + e.name,
                      gAssets + "/models/Enemies/" + e.name + ".json",
                      gAssets + "/templates/Enemies/" + e.name + ".json"},
                     e.look, write) &&
             ok;
    if (!ok) std::fprintf(stderr, "kezo-body-assets --write rewrites the shipped bodies\n");
    return ok ? 0 : 1;
}
