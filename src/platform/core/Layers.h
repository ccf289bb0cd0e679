#pragma once
// The 32 object layers by name and index. Layer 8 is "Enemy"; the rest of the table is the
// project's own (see Layers.cpp) and the physics layer asset may rename free slots.
#include <string>
#include <string_view>

#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class Layers {
  public:
    // Index of a named layer, or -1.
    static int NameToLayer(std::string_view name);
    // Name of a layer index ("" for an unnamed one).
    static const std::string& LayerToName(int layer);
    // Mask of the named layers; unknown names add nothing.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static void SetName(int layer, std::string name);

    static constexpr int Default = 0;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int UI = 5;
    static constexpr int Enemy = 8;
    static constexpr int Player = 9;
    static constexpr int DestroyableObject = 10;
    static constexpr int Environment = 11;
    static constexpr int DeadGround = 12;
};

}  // namespace kezo::platform
