#pragma once
// The 32 collision layers: their names and which pairs of layers collide. Loaded from a JSON
// asset (assets/physics/layers.json):
//   { "layers": { "0": "Default", "8": "Enemy", ... },
//     "ignore": [ ["Enemy", "Enemy"], ["Enemy", "Player"] ] }
// Every pair collides unless listed under "ignore". Layers without a name are free.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/physics/PhysicsTypes.h"

namespace kezo::platform {

class JsonDocument;
class LoadContext;

class LayerMatrix {
  public:
    // All layers unnamed and colliding with each other.
    LayerMatrix();

    // The engine's built-in names (Default, TransparentFX, Ignore Raycast, Water, UI, Enemy,
    // Player, DestroyableObject, Environment, DeadGround) with every pair colliding.
    static LayerMatrix Defaults();

    // Replaces this matrix with the file's. On failure logs an error naming the file and the
    // member, keeps the current matrix and returns false.
    bool LoadFile(const std::string& path);
    // Same as LoadFile for JSON text; `origin` names the source in messages.
    bool LoadText(std::string_view text, std::string_view origin);

    // Index of the layer with this name, or -1.
    int NameToLayer(std::string_view name) const;
    // Name of the layer, empty when free or out of range.
    const std::string& LayerToName(int layer) const;
    // Gives a layer a name (empty frees it). Ignored out of range.
    void SetName(int layer, std::string name);
    // Mask of the named layers; unknown names are skipped.
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;

    // Whether bodies on the two layers collide (and see each other as triggers).
    bool Collides(int a, int b) const;
    // Sets whether the two layers collide (symmetric).
    void SetCollides(int a, int b, bool collide);
    // Mask of the layers that collide with `layer` (0 when out of range).
    uint32_t CollisionMask(int layer) const;

  private:
    // Replaces this matrix with the document's; false (matrix kept) with the error in `ctx`.
    bool Read(const JsonDocument& doc, LoadContext& ctx);
    // Logs the context's error; returns false.
    static bool Report(const LoadContext& ctx);

    std::array<std::string, kLayerCount> names_;
    std::array<uint32_t, kLayerCount> masks_;
};

}  // namespace kezo::platform
