#pragma once
// The humanoid bodies that fighter and enemy templates carry, as text: the body renderer and bone
// tree between a template's "// <humanoid NAME>" and "// </humanoid>" lines, and the rigid parts
// file, both as the humanoid model builds them for a look. The asset tests compare the shipped
// files with this text or, when asked, write it; one writer keeps the two kinds of body alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/anim/AnimLibrary.h"
#include "platform/anim/HumanoidModel.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderAssets.h"

namespace kezo::testing {

// One shipped body: the look that builds it and the files that carry it.
struct HumanoidBodyAsset {
    std::string name;  // the name in the template's humanoid marker
    platform::HumanoidLook look;
    std::string meshName;      // the renderer's shared mesh, e.g. "Enemies/Thug"
    std::string modelSubject;  // whose parts the parts file says it holds, e.g. "the Thug"
    std::string modelWriter;   // the test and the look the parts file names as its source
    std::string modelPath;     // the parts file
    std::string templatePath;  // the template with the humanoid markers
};

// A number as the body files write it: six significant digits and never "-0".
inline std::string AssetNum(float v) {
    if (v == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

// A vector as a JSON array of three numbers.
inline std::string AssetVec(const platform::Vec3& v) {
    return "[" + AssetNum(v.x) + ", " + AssetNum(v.y) + ", " + AssetNum(v.z) + "]";
}

// A colour as a JSON array of four numbers (r, g, b, a).
inline std::string AssetColor(const platform::Color& c) {
    return "[" + AssetNum(c.r) + ", " + AssetNum(c.g) + ", " + AssetNum(c.b) + ", " + AssetNum(c.a) + "]";
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace body_detail {

inline bool IsIdentity(const platform::Quat& q) {
    return std::abs(q.w) > 0.999999f;
}

inline const platform::Skeleton& Humanoid() {
    static platform::AnimLibrary lib(std::string(KEZO_SOURCE_DIR) + "/assets/anim");
    static std::shared_ptr<const platform::Skeleton> skeleton = lib.LoadSkeleton("humanoid");
    return *skeleton;
}

// One bone and its children, as BuildHumanoidModel places them for the look.
inline void WriteBone(std::ostringstream& out, const platform::Skeleton& s, int index,
                      const platform::HumanoidLook& look, const std::string& indent, bool last) {
    const platform::Bone& bone = s.bone(index);
    platform::Vec3 rest = bone.restPosition * look.height;
    if (bone.name.rfind("shoulder.", 0) == 0 || bone.name.rfind("upperArm.", 0) == 0)
        rest.x *= look.shoulders;
    out << indent << R"({"name": ")" << bone.name << R"(", "position": )" << AssetVec(rest);
    if (!IsIdentity(bone.restRotation))
        out << R"(, "rotation": )" << AssetVec(platform::EulerFromQuat(bone.restRotation));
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
inline std::string HumanoidTemplateBody(const platform::HumanoidLook& look, const std::string& meshName,
                                        const std::string& indent) {
    std::ostringstream out;
    out << indent << R"({"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": ")"
        << meshName << R"(", "rootBone": "Model", "materials": [)";
    const auto materials = platform::BuildHumanoidMaterials(look);
    for (size_t i = 0; i < materials.size(); ++i)
        out << (i ? ", " : "") << R"({"color": )" << AssetColor(materials[i]->color) << "}";
    out << "]}]},\n";
    const platform::Skeleton& s = body_detail::Humanoid();
    std::vector<int> roots;
    for (int i = 0; i < s.boneCount(); ++i)
        if (s.bone(i).parent < 0) roots.push_back(i);
    for (size_t k = 0; k < roots.size(); ++k)
        body_detail::WriteBone(out, s, roots[k], look, indent, k + 1 == roots.size());
    return out.str();
}

// The parts file: the rigid parts of the body on the skeleton's bones, under a comment naming
// whose body it is and what writes it.
inline std::string HumanoidModelFile(const platform::HumanoidLook& look, const std::string& subject,
                                     const std::string& writer) {
    std::ostringstream out;
    out << "{\n  // The rigid parts of " << subject
        << "'s humanoid body on the humanoid skeleton's bones; written by\n";
    out << "  // " << writer << ".\n";
    out << "  \"parts\": [\n";
    const auto parts = platform::BuildHumanoidParts(look);
    for (size_t i = 0; i < parts->parts.size(); ++i) {
        const platform::ModelPart& p = parts->parts[i];
        out << R"(    {"name": ")" << p.name << R"(", "bone": ")" << p.bone << R"(", "mesh": ")"
            << p.mesh->name() << R"(", "position": )" << AssetVec(p.position);
        if (!body_detail::IsIdentity(p.rotation))
            out << R"(, "rotation": )" << AssetVec(platform::EulerFromQuat(p.rotation));
        out << R"(, "scale": )" << AssetVec(p.scale) << R"(, "material": )" << p.material << "}"
            << (i + 1 == parts->parts.size() ? "" : ",") << "\n";
    }
    out << "  ]\n}\n";
    return out.str();
}

// Splits a template into the text before the humanoid block (marker line included), the block
// and the rest (marker line included), and the marker's indent; false when the markers are missing.
inline bool SplitHumanoidTemplate(const std::string& text, const std::string& name, std::string& head,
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

// Expects the shipped parts file and template block to be what the look builds; with `write`,
// writes them instead. A template without the markers is a fatal failure (wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop there).
inline void CheckHumanoidBody(const HumanoidBodyAsset& body, bool write) {
    const std::string model = HumanoidModelFile(body.look, body.modelSubject, body.modelWriter);
    std::string head, block, tail, indent;
    const std::string text = ReadTextFile(body.templatePath);
    ASSERT_TRUE(SplitHumanoidTemplate(text, body.name, head, block, tail, indent))
        << body.templatePath << " lacks the lines // <humanoid " << body.name << "> and // </humanoid>";
    const std::string templateBody = HumanoidTemplateBody(body.look, body.meshName, indent);
    if (write) {
        std::filesystem::create_directories(std::filesystem::path(body.modelPath).parent_path());
        std::ofstream(body.modelPath, std::ios::binary) << model;
        std::ofstream(body.templatePath, std::ios::binary) << head + templateBody + tail;
        return;
    }
    EXPECT_EQ(ReadTextFile(body.modelPath), model)
        << body.modelPath << " is out of date (see the top of this test)";
    EXPECT_EQ(block, templateBody) << body.templatePath
                                   << " has an out-of-date body (see the top of this test)";
}

}  // namespace kezo::testing
