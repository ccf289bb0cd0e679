/*
 * Maps object layer names to bit positions and back through one table of 32 strings, which is
 * built on first use and which SetName edits in place.
 */
#include "platform/core/Layers.h"

#include <array>

namespace kezo::platform {
namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Enemy";
        n[9] = "Player";
        n[10] = "DestroyableObject";
        n[11] = "Environment";
        n[12] = "DeadGround";
        return n;
    }();
    return names;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold "", so without this check an empty name would match slot 3.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < 32; ++i)
        if (n[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer > 31) return empty;
    return Names()[layer];
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) {
        int l = NameToLayer(name);
        // "Enemy" and "Player" set bits 8 and 9; the -1 of an unknown name must not reach the
        // shift.
        if (l >= 0) mask.value |= 1u << l;
    }
    return mask;
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) Names()[layer] = std::move(name);
}

}  // namespace kezo::platform
