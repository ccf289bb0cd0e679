/*
 * Checks the assets a renderer draws with: built-in meshes, textures and materials. Meshes are
 * tested for size, winding and index errors, textures for failed loads and clipped writes, and
 * materials for texture transforms that belong to each copy. The tests need no window and share no
 * state of their own, apart from the log that one of them captures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace kezo::platform {
namespace {

TEST(RenderMesh, PrimitivesHaveTheUsualSizesAndOutwardWinding) {
    struct Case {
        PrimitiveType type;
        Vec3 extents;
    };
    // Extents are half sizes, so the box is 1 across, the capsule and cylinder are 2 high, and the
    // plane is 10 x 10 with no height. The quad stands in the XY plane.
    const Case cases[] = {
        {PrimitiveType::Box, {0.5f, 0.5f, 0.5f}},     {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}},
        {PrimitiveType::Capsule, {0.5f, 1.0f, 0.5f}}, {PrimitiveType::Cylinder, {0.5f, 1.0f, 0.5f}},
        {PrimitiveType::Plane, {5.0f, 0.0f, 5.0f}},   {PrimitiveType::Quad, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Only a reference is kept, not the returned handle, so this relies on the primitive
        // staying alive elsewhere, in line with the sharing checked at the end.
        const Mesh& mesh = *Mesh::Primitive(c.type);
        SCOPED_TRACE(mesh.name());
        EXPECT_EQ(mesh.data().Validate(), "");
        EXPECT_GT(mesh.triangleCount(), 0u);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(mesh.bounds().extents[axis], c.extents[axis], 1e-4f);
        EXPECT_NEAR(glm::length(mesh.bounds().center), 0.0f, 1e-4f);
        // Front faces run counter-clockwise on screen, which in this left-handed world puts
        // cross(b - a, c - a) against the outward normal.
        const MeshData& d = mesh.data();
        int wrong = 0;
        for (size_t t = 0; t < d.indices.size(); t += 3) {
            const MeshVertex &a = d.vertices[d.indices[t]], &b = d.vertices[d.indices[t + 1]],
                             &e = d.vertices[d.indices[t + 2]];
            Vec3 face = glm::cross(b.position - a.position, e.position - a.position);
            // The normal of the first corner stands for the whole triangle. A product of exactly
            // 0, as from a triangle without area, is not counted as wrong.
            wrong += glm::dot(face, a.normal) > 0 ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    }
    // Comparing the addresses shows that it is one object, not two equal meshes.
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Box).get(), Mesh::Primitive(PrimitiveType::Box).get())
        << "primitives are built once and shared";
}

TEST(RenderMesh, PrimitiveNamesParse) {
    // Case is ignored and "Cube" is a second name for Box. An unknown or empty name gives nullopt
    // instead of falling back to some shape.
    EXPECT_EQ(ParsePrimitiveType("Cube"), PrimitiveType::Box);
    EXPECT_EQ(ParsePrimitiveType("box"), PrimitiveType::Box);
    EXPECT_EQ(ParsePrimitiveType("CAPSULE"), PrimitiveType::Capsule);
    EXPECT_EQ(ParsePrimitiveType("Quad"), PrimitiveType::Quad);
    EXPECT_EQ(ParsePrimitiveType("Teapot"), std::nullopt);
    EXPECT_EQ(ParsePrimitiveType(""), std::nullopt);
}

TEST(RenderMesh, ValidateNamesTheBrokenIndex) {
    MeshData d;
    d.vertices.resize(3);
    // Three vertices allow the indices 0 to 2, so the 7 at position 2 is out of range. The message
    // gives both the position and the value.
    d.indices = {0, 1, 7};
    EXPECT_EQ(d.Validate(), "index 2 points at vertex 7 of 3");
    d.indices = {0, 1};
    EXPECT_EQ(d.Validate(), "index count 2 is not a multiple of 3");
}

TEST(RenderTexture, BadFilesAreReportedByName) {
    auto dir = std::filesystem::temp_directory_path() / "kezo_render_tex";
    std::filesystem::create_directories(dir);
    std::string broken = (dir / "broken.png").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and Load
    // sees the whole text.
    std::ofstream(broken) << "not a png at all";
    std::string missing = (dir / "missing.png").string();

    // Has to exist before the loads, or their messages would not be captured.
    LogCapture log;
    EXPECT_EQ(Texture::Load(missing), nullptr);
    EXPECT_EQ(Texture::Load(broken), nullptr);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "Texture '" + missing + "': file not found");
    // Only the start is compared, which leaves room for a reason after it.
    EXPECT_TRUE(log.Lines()[1].text.starts_with("Texture '" + broken + "': cannot decode image"));
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Error);
}

TEST(RenderTexture, RegionsAreClippedAndBumpTheVersion) {
    Texture t("atlas", 4, 4);
    uint32_t v0 = t.version();
    const uint8_t red[4 * 3 * 3] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                    255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                    255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // The source is 3 x 3 at column 2, row 2 of a 4 x 4 texture, so its last column and last row
    // fall outside and are dropped.
    t.SetRegion(2, 2, 3, 3, red);  // only the 2x2 corner at the bottom-right fits
    EXPECT_GT(t.version(), v0);
    EXPECT_EQ(t.GetPixel(3, 3), Color(1, 0, 0, 1));
    EXPECT_EQ(t.GetPixel(2, 2), Color(1, 0, 0, 1));
    // Just outside the written corner, still the clear black a new texture starts with.
    EXPECT_EQ(t.GetPixel(1, 1), Color(0, 0, 0, 0));
    ScreenRect uv = t.UvRectOfPixels(0, 0, 2, 1);  // the top-left 2x1 block
    // Pixel rows count from the top and v from the bottom: the top row of 4 covers v from 0.75 to
    // 1, and 2 of 4 columns make a width of 0.5.
    EXPECT_EQ(uv, (ScreenRect{0, 0.75f, 0.5f, 0.25f}));
}

TEST(RenderMaterial, TextureOffsetsPerSlotAndIndependentCopies) {
    Material shared("Conveyor", Color(1, 1, 1, 1));
    shared.SetMainTexture(Texture::Checker());
    EXPECT_EQ(shared.GetTextureOffset("_MainTex"), Vec2(0));
    EXPECT_EQ(shared.GetTextureScale("_MainTex"), Vec2(1));
    EXPECT_EQ(shared.GetTextureOffset("_Unknown"), Vec2(0));
    // Asked after the read above, so it also shows that reading an unknown slot does not create
    // it.
    EXPECT_FALSE(shared.HasSlot("_Unknown"));

    Material own = shared;  // a renderer's own instance
    own.SetTextureOffset("_MainTex", {0.25f, -1.5f});
    own.color = Color(1, 0, 0, 1);
    // The scale comes first, in x and y, then the offset in z and w.
    EXPECT_EQ(own.mainTextureTransform(), Vec4(1, 1, 0.25f, -1.5f));
    EXPECT_EQ(shared.GetTextureOffset("_MainTex"), Vec2(0)) << "the shared material is untouched";
    EXPECT_EQ(shared.color, Color(1, 1, 1, 1));
    EXPECT_EQ(own.mainTexture(), shared.mainTexture()) << "textures stay shared";
}

}  // namespace
}  // namespace kezo::platform
