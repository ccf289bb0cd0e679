#pragma once
// Where a mesh or texture keeps the names of its GL objects. Only the GL renderer reads or writes
// these; a slot names the renderer that filled it, so a slot left by a renderer that is gone (or
// another live one) is simply filled again.
#include <cstdint>

namespace kezo::platform {

struct GpuSlot {
    enum class Kind : uint8_t { None, Mesh, Texture };
    uint32_t owner = 0;      // serial of the renderer that made the objects; 0 = none
    Kind kind = Kind::None;  // which GL objects `ids` names
    uint32_t ids[3] = {};    // VAO, vertex buffer, index buffer of a mesh; the texture of a texture
    uint32_t version = 0;    // content version that was uploaded
};

// Hands a filled slot back for deletion by its renderer at its next frame (objects die with the
// context when that renderer is gone). Called from Mesh and Texture destructors.
void ReleaseGpuSlot(const GpuSlot& slot);

}  // namespace kezo::platform
